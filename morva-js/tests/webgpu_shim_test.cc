// The page's WebGPU objects: the shim over natives written in script (what it sends and how it reads the answers),
// and over the real natives on a host whose logical device only counts.
#include <gtest/gtest.h>

#include <string>

#include "morva-gpu-service/logical_device/logical_device.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/tests/engine_test_support.h"
#include "morva-js/webgpu/bindings.h"
#include "morva-js/webgpu/install.h"
#include "morva-js/webgpu/webgpu_scripts.h"

namespace morva::js {
namespace {

using testing::run;

// Natives that answer as a host with one adapter and device would, recording what they were sent.
constexpr std::string_view kFakeNatives = R"JS(
  globalThis.sent = [];
  globalThis.completions = [];
  const answer = (o) => JSON.stringify(o);
  const g = globalThis;
  let next = 10;
  g.__morva_wgpu_preferredFormat = () => 'bgra8unorm';
  g.__morva_wgpu_requestAdapter = (o) => { sent.push(['requestAdapter', o]); return 1; };
  g.__morva_wgpu_adapterFeatures = () => '["shader-f16"]';
  g.__morva_wgpu_adapterLimits = () => '{"maxBindGroups":4}';
  g.__morva_wgpu_adapterInfo = () => '{"vendor":"v"}';
  g.__morva_wgpu_adapterIsFallback = () => false;
  g.__morva_wgpu_requestDevice = (t, d) => { sent.push(['requestDevice', d]);
    return answer({ ok: true, device: 2, queue: 3, features: [], limits: { maxBindGroups: 4 }, label: '' }); };
  g.__morva_wgpu_createBuffer = (t, d) => { const r = JSON.parse(d);
    return answer({ token: next++, size: r.size, usage: r.usage, mapState: r.mappedAtCreation ? 'mapped' : 'unmapped',
                    label: r.label, real: false, result: r.usage === 0 ? 'invalid' : 'ok',
                    error: r.usage === 0 ? 'buffer usage must not be zero' : undefined }); };
  g.__morva_wgpu_mapAsync = (t, mode, off, size) => { sent.push(['mapAsync', t, mode, off, size]);
    return answer({ ok: true, request: 77 }); };
  g.__morva_wgpu_createSampler = (t, d) => { sent.push(['createSampler', d]); return answer({ result: 'ok', token: 5 }); };
  g.__morva_wgpu_writeBuffer = (b, off, n, bytes, q) => { sent.push(['writeBuffer', b, off, n, Array.from(bytes), q]);
    return answer({ ok: true }); };
  g.__morva_wgpu_command = (t, action, args) => { sent.push(['command', t, action, JSON.parse(args)]);
    return answer({ ok: true, token: next++, label: '' }); };
  g.__morva_wgpu_poll = () => JSON.stringify(completions.splice(0));
  g.__morva_wgpu_hasPending = () => false;
  g.__morva_wgpu_isDeviceLost = () => false;
  for (const name of ['setLabel', 'destroyDevice', 'unmapBuffer', 'destroyBuffer', 'forget', 'teardown',
                      'writeMappedRange', 'releaseView']) {
    g['__morva_wgpu_' + name] = () => true;
  }
)JS";

// A bare realm that stands in for a page: the script natives above, then the shim over them. There
// is no engine and so no task pump; settle() does that work by hand. Tests look at both ends of
// the shim, reading `sent` for what it passed down and pushing into `completions` for what the
// next poll answers.
struct FakeRealm {
  EngineRealm realm{RealmOptions{}};
  FakeRealm() {
    // The natives go in first, then the id of the installing host, and the shim last, since it is
    // evaluated against both. The id is handed over through a temporary global: afterwards the
    // shim keeps 7 in __morva_wgpu_hostId and the temporary name is gone, which the first test
    // checks.
    EXPECT_TRUE(eval_script(realm, kFakeNatives).has_value());
    EXPECT_TRUE(eval_script(realm, "globalThis.__morva_wgpu_installingHostId = 7").has_value());
    EXPECT_TRUE(eval_script(realm, kWebgpuShimScript).has_value());
  }
  // Runs the GPU tasks and their promise reactions until nothing is left.
  void settle() {
    // Each round pumps and then runs the microtasks, because the code after an await may queue the
    // next GPU task, which only another pump can run. Opening a device already takes two awaits.
    // The count is fixed, so a promise that never settles ends the loop and leaves its body's
    // `out` as it was.
    for (int i = 0; i < 8; ++i) {
      (void)eval_script(realm, "__morva_wgpu_pump()");
      perform_microtask_checkpoint(realm);
    }
  }
  // A script failure comes back as text with an "error: " prefix, so a broken script shows up in
  // the comparison of the calling test and needs no separate check.
  std::string text(std::string_view source) {
    base::Result<ScriptValue> value = eval_script(realm, source);
    if (!value) return "error: " + value.error().one_line();
    base::Result<std::string> text = value_to_string(realm, *value);
    return text ? *text : "error: " + text.error().one_line();
  }
  // Runs `body` (which may await) with `device` in scope, then the tasks; gives what it left in `out`.
  std::string with_device(std::string_view body) {
    // Every call opens an adapter and a device of its own, and the body's constants live in that
    // call's function. `sent`, `completions` and other globals last as long as the realm, which is
    // why the bodies filter `sent` by name and take the last entry. An `out` of 'unsettled' means
    // that the body stopped at an await which never finished.
    const std::string source = "globalThis.out = 'unsettled'; (async () => { try {"
                               " const adapter = await navigator.gpu.requestAdapter();"
                               " const device = await adapter.requestDevice(); " +
                               std::string(body) + " } catch (e) { out = 'threw ' + e.name + ': ' + e.message; } })();";
    (void)text(source);
    settle();
    // Read only after settling: the script above returns at its first await, long before the body
    // has written `out`.
    return text("String(out)");
  }
};

TEST(WebGpuShimTest, InterfacesAreBrandedAndTheirMembersCheckTheirReceiver) {
  FakeRealm f;
  EXPECT_EQ(f.text("try { new GPUDevice(); } catch (e) { e.constructor.name + ': ' + e.message }"),
            "TypeError: Illegal constructor");
  EXPECT_EQ(f.text("try { GPUBuffer.prototype.unmap.call({}); } catch (e) { e.constructor.name + ': ' + e.message }"),
            "TypeError: Illegal invocation");
  // An operation that returns a promise must report a bad receiver through that promise, whereas
  // unmap, which returns nothing, throws at once.
  EXPECT_EQ(f.text("GPU.prototype.requestAdapter.call({}) instanceof Promise"), "true");
  // A method's length counts its required arguments only: mapAsync needs just the mode, its offset
  // and size being optional, and writeTexture needs all four of its arguments.
  EXPECT_EQ(f.text("GPUBuffer.prototype.mapAsync.length + ',' + GPUQueue.prototype.writeTexture.length"), "1,4");
  EXPECT_EQ(f.text("Object.prototype.toString.call(navigator.gpu)"), "[object GPU]");
  EXPECT_EQ(f.text("String(__morva_wgpu_hostId) + ' ' + ('__morva_wgpu_installingHostId' in globalThis)"), "7 false");
  // The wrapper has no own keys at all, so its token and other state can't be listed by page
  // script; limits and queue are read through the prototype. The 4 is the maxBindGroups in the
  // requestDevice answer.
  EXPECT_EQ(f.with_device("out = Reflect.ownKeys(device).length + ' ' + device.limits.maxBindGroups + ' ' +"
                          " device.queue.constructor.name;"),
            "0 4 GPUQueue");
}

TEST(WebGpuShimTest, ArgumentsAreConvertedBeforeTheNativeSeesThem) {
  FakeRealm f;
  // The wrapper has already obtained an adapter without options, so the failure here belongs to
  // the second request alone. The await inside the try catches the error whether it is thrown or
  // arrives as a rejection.
  EXPECT_EQ(f.with_device("try { await navigator.gpu.requestAdapter({ powerPreference: 'fast' }); }"
                          " catch (e) { out = e.constructor.name + ': ' + e.message; }"),
            "TypeError: Invalid GPUPowerPreference");
  // maxAnisotropy is clamped to 16 bits and rounded with ties going to the even number: 2.5 gives
  // 2, 3.5 gives 4 and 70000 gives 65535. lodMinClamp goes through a 32-bit float, so 0.1 comes
  // out as 0.10000000149011612. Members the page left out are not sent.
  EXPECT_EQ(f.with_device("device.createSampler({ maxAnisotropy: 2.5 }); device.createSampler({ maxAnisotropy: 3.5 });"
                          " device.createSampler({ maxAnisotropy: 70000, lodMinClamp: 0.1 });"
                          " out = sent.filter((s) => s[0] === 'createSampler').map((s) => s[1]).join(' ');"),
            R"({"maxAnisotropy":2} {"maxAnisotropy":4} {"lodMinClamp":0.10000000149011612,"maxAnisotropy":65535})");
  // For a typed array the data offset and size count elements, not bytes. Offset 1 and size 2 of a
  // Uint32Array choose the values 2 and 3, so the native gets buffer offset 0, a length of 8 and
  // those 8 bytes in little-endian order. The slice drops the name and the buffer token before
  // them and the queue after them.
  EXPECT_EQ(f.with_device("const b = device.createBuffer({ size: 16, usage: 8 });"
                          " device.queue.writeBuffer(b, 0, new Uint32Array([1, 2, 3, 4]), 1, 2);"
                          " out = JSON.stringify(sent.filter((s) => s[0] === 'writeBuffer').pop().slice(2, 5));"),
            "[0,8,[2,0,0,0,3,0,0,0]]");
  // With a Uint8Array an element is one byte: 2 + 4 = 6 runs past the 4 bytes there are. The shim
  // throws this itself, as the fake writeBuffer accepts whatever it is given.
  EXPECT_EQ(f.with_device("const b = device.createBuffer({ size: 16, usage: 8 });"
                          " try { device.queue.writeBuffer(b, 0, new Uint8Array(4), 2, 4); } catch (e) { out = e.message; }"),
            "writeBuffer data range is out of bounds");
}

TEST(WebGpuShimTest, CommandWrappersSendOneConvertedCommandEach) {
  FakeRealm f;
  // Picks the latest command and drops its first two items, the word 'command' and the token, so
  // that the expectations show only the action and its arguments. Token numbers keep rising from
  // call to call and would tie the tests to their order.
  const std::string last = " out = JSON.stringify(sent.filter((s) => s[0] === 'command').pop().slice(2));";
  // The page gave only an empty attachment list; the label and maxDrawCount are defaults the shim
  // fills in, and colorAttachments travels under the name colors.
  EXPECT_EQ(f.with_device("const pass = device.createCommandEncoder().beginRenderPass({ colorAttachments: [] });" + last),
            R"(["beginRenderPass",{"label":"","colors":[],"maxDrawCount":50000000}])");
  // The last two arguments are a start and a length within the offsets: start 1 and length 2 of
  // [1, 2, 3] send [2, 3]. A null group is allowed and is passed on as null.
  EXPECT_EQ(f.with_device("const pass = device.createCommandEncoder().beginRenderPass({ colorAttachments: [] });"
                          " pass.setBindGroup(0, null, [1, 2, 3], 1, 2);" + last),
            R"(["draw:setBindGroup",{"index":0,"group":null,"offsets":[2,3]}])");
  // Start 2 plus length 2 is 4, one more than the three offsets given. The error is thrown at the
  // call and no command carries the bad range.
  EXPECT_EQ(f.with_device("const pass = device.createCommandEncoder().beginComputePass();"
                          " try { pass.setBindGroup(0, null, [1, 2, 3], 2, 2); } catch (e) { out = e.name + ': ' + e.message; }"),
            "OperationError: dynamic offset data range is out of bounds");
  // With three arguments the third is the size, not a source offset, and both offsets become 0.
  // Taking the 8 as an offset would copy a different range without any error.
  EXPECT_EQ(f.with_device("const a = device.createBuffer({ size: 16, usage: 4 }), b = device.createBuffer({ size: 16, usage: 8 });"
                          " device.createCommandEncoder().copyBufferToBuffer(a, b, 8);"
                          " const c = sent.filter((s) => s[0] === 'command').pop()[3];"
                          " out = [c.sourceOffset, c.destinationOffset, c.size].join(',');"),
            "0,0,8");
  EXPECT_EQ(f.with_device("try { device.createCommandEncoder().beginRenderPass({}); } catch (e) { out = e.message; }"),
            "beginRenderPass requires iterable colorAttachments");
}

// The fake answers each mapAsync with request 77, so a completion carrying 77 is what settles a
// pending mapping, while an unmap rejects it with no completion at all. In the last case the size
// is left out and becomes the rest of the buffer: 16 - 8 = 8, hence the [1,8,8] that was sent.
TEST(WebGpuShimTest, MappedRangesStayInsideTheMappingAndNeverOverlap) {
  FakeRealm f;
  // The four ranges in turn: offset 4 would fit in the 16 bytes but is refused, as WebGPU wants
  // map offsets in multiples of 8; 0 to 8 is given; the same range again overlaps the first; and
  // offset 8 with size 16 would end at 24. A refused range leaves the mapping usable, so the unmap
  // still works.
  EXPECT_EQ(f.with_device("const b = device.createBuffer({ size: 16, usage: 2, mappedAtCreation: true });"
                          " const r = [];"
                          " for (const args of [[4], [0, 8], [0, 8], [8, 16]]) {"
                          "   try { b.getMappedRange(...args); r.push('ok'); } catch (e) { r.push(e.message); } }"
                          " b.unmap(); r.push(b.mapState); out = r.join('|');"),
            "getMappedRange range is outside the mapped range|ok|getMappedRange ranges must not overlap|"
            "getMappedRange range is outside the mapped range|unmapped");
  // An unmap while the mapping is pending rejects it with AbortError.
  EXPECT_EQ(f.with_device("const b = device.createBuffer({ size: 16, usage: 9 });"
                          " const p = b.mapAsync(1); b.unmap();"
                          " try { await p; out = 'resolved'; } catch (e) { out = e.name + ': ' + e.message; }"),
            "AbortError: mapping was cancelled");
  // A completion settles the mapping by its request id.
  EXPECT_EQ(f.with_device("const b = device.createBuffer({ size: 16, usage: 9 });"
                          " const p = b.mapAsync(1, 8);"
                          " completions.push({ request: 77, ok: true, error: null, name: 'OperationError' });"
                          " await p; out = b.mapState + ' ' + JSON.stringify(sent.filter((s) => s[0] === 'mapAsync').pop().slice(2));"),
            "mapped [1,8,8]");
}

TEST(WebGpuShimTest, ErrorScopesKeepTheFirstErrorAndAnEmptyStackRejects) {
  FakeRealm f;
  // Both buffers fail, yet the scope gives back a single error when it is popped. That pop also
  // removes the scope, so the second one meets an empty stack and is rejected.
  EXPECT_EQ(f.with_device("device.pushErrorScope('validation');"
                          " device.createBuffer({ size: 4, usage: 0 }); device.createBuffer({ size: 8, usage: 0 });"
                          " const first = await device.popErrorScope();"
                          " let empty; try { await device.popErrorScope(); } catch (e) { empty = e.name + ': ' + e.message; }"
                          " out = first.constructor.name + ': ' + first.message + ' / ' + empty;"),
            "GPUValidationError: buffer usage must not be zero / OperationError: error scope stack is empty");
  // On a lost device popErrorScope resolves with null even though no scope was pushed, where a
  // living device rejects. Page code that awaits its scopes after a loss therefore gets an answer
  // and no exception.
  EXPECT_EQ(f.with_device("device.destroy(); const info = await device.lost;"
                          " out = info.reason + ' [' + info.message + '] ' + (await device.popErrorScope());"),
            "destroyed [] null");
  // With no scope the error reaches the device's handler as an event, by a task.
  EXPECT_EQ(f.with_device("device.onuncapturederror = (e) => { globalThis.seen = e.type + ': ' + e.error.message; };"
                          " device.createBuffer({ size: 4, usage: 0 }); out = String(globalThis.seen);"),
            "undefined");
  // Inside the body `seen` was still undefined right after createBuffer, because the event waits
  // for a task. with_device settled before it returned, so by this line the handler has run.
  EXPECT_EQ(f.text("String(globalThis.seen)"), "uncapturederror: buffer usage must not be zero");
}

TEST(WebGpuShimTest, OnePumpStepRunsAtMostThirtyTwoTasks) {
  ScriptEngine engine = testing::make_engine();
  // Each request queues one GPU task, so 40 requests make 40 tasks. The first step stops at 32 and
  // leaves 40 - 32 = 8 for the second; without a limit a page could hold up one step for as long
  // as it liked.
  ASSERT_EQ(run(engine, "for (let i = 0; i < 40; i++) navigator.gpu.requestAdapter(); 'queued'"), "queued");
  EXPECT_EQ(pump_step_without_frame(engine).gpu_tasks_run, 32u);
  EXPECT_EQ(pump_step_without_frame(engine).gpu_tasks_run, 8u);
}

// An engine whose host has an adapter and a logical device that only counts.
struct CountingEngine {
  std::shared_ptr<gpu::GpuGovernance> governance = gpu::GpuGovernance::create(gpu::GpuPolicy::standard());
  // Declared before the engine because the engine's options take their time source from it, and
  // members are initialised in the order of their declaration. They are destroyed in reverse, so
  // the clock also outlives the engine.
  testing::ManualClock clock;
  ScriptEngine engine = testing::make_engine("https://app.test/", EngineOptions{.clock = clock.fn()});
  CountingEngine() {
    // The mutable borrow ends with the constructor, before a script can run and make the natives
    // borrow the host themselves.
    auto host = engine.webgpu.borrow_mut();
    host->connect = nullptr;
    host->adapter = gpu::AdapterDescription{};
    const auto rows = webgpu::webgpu_limit_rows();
    // The adapter supports exactly the default limits and nothing above them. That is what makes a
    // request for 9 bind groups fail further down, where the default is 4.
    for (std::size_t i = 0; i < rows.size(); ++i) host->adapter->limits[i] = rows[i].default_value;
    host->logical_device = gpu::LogicalDevice::create_without_device(governance);
  }
  // The counterpart of with_device for a whole engine: the engine's own pump runs the tasks, the
  // polls and the promise reactions. Globals last from one call to the next, but every call asks
  // for a new device.
  std::string settle_out(std::string_view body) {
    (void)run(engine, "globalThis.out = 'unsettled'; (async () => { try {"
                      " const device = await (await navigator.gpu.requestAdapter()).requestDevice(); " +
                          std::string(body) + " } catch (e) { out = 'threw ' + e.name + ': ' + e.message; } })(); 1");
    // The GPU poll comes round every 8 ms while work is outstanding.
    for (int i = 0; i < 10; ++i) {
      // A step of 10 ms is longer than the 8 ms between polls, so a poll is due on each of the ten
      // rounds. The time is the manual clock's, so nothing here sleeps or depends on the speed of
      // the machine.
      clock.now += std::chrono::milliseconds(10);
      (void)pump_step_without_frame(engine);
    }
    return run(engine, "String(out)");
  }
};

// make_engine has already bound the engine to engine.webgpu, so installing that same host again is
// accepted and changes nothing, while another host is refused.
TEST(WebGpuInstallTest, AnEngineIsBoundToOneHostAndItsConstantsAreFrozen) {
  ScriptEngine engine = testing::make_engine();
  EXPECT_TRUE(install_webgpu(engine.realm(), engine.webgpu).has_value());
  base::SharedCell<WebGpuHost> other{WebGpuHost()};
  EXPECT_EQ(install_webgpu(engine.realm(), other).error().one_line(),
            "a different WebGPU realm is already bound to this engine");
  // A write to a frozen object is silently ignored in sloppy script, so ALL keeps its value of 15,
  // the sum of the four channel bits 1, 2, 4 and 8.
  EXPECT_EQ(run(engine, "GPUColorWrite.ALL = 1; GPUColorWrite.ALL + ' ' + Object.isFrozen(GPUBufferUsage) + ' ' +"
                        " GPUBufferUsage.MAP_WRITE"),
            "15 true 2");
  EXPECT_EQ(run(engine, "typeof __morva_wgpu_command"), "function");
  // The native reports failure as JSON naming the exception and does not throw; turning that into
  // an exception is left to the script that calls it.
  EXPECT_EQ(run(engine, "__morva_wgpu_canvas('configure', '{}', '{}')"),
            R"({"exception":"InvalidStateError","error":"canvas context is unavailable"})");
  // A page that may not have a GPU still has the API, whose adapter is null.
  ASSERT_EQ(run(engine, "globalThis.a = 'unset'; navigator.gpu.requestAdapter().then((x) => { a = x; }); 1"), "1");
  (void)pump_step_without_frame(engine);
  EXPECT_EQ(run(engine, "String(a)"), "null");
}

// The shim runs when the page first touches one of its globals, whichever it is, and then every global it defines
// stands where the stand-in named it: no name of the shim is missing until something else runs it.
TEST(WebGpuInstallTest, TheShimRunsOnFirstTouchOfAnyOfItsGlobals) {
  // Listing property names doesn't read the properties, so taking this list before and after a
  // touch can't set off the getters that run the shim.
  const char* kOwnNames = "Object.getOwnPropertyNames(globalThis).filter((n) => /^(GPU|WGSL|__morva_wgpu_)/.test(n))";
  // The getter of GPUDevice is looked at through its descriptor for the same reason: a plain
  // `typeof GPUDevice` would call it and run the shim.
  const char* kUntouched = "typeof __morva_wgpu_ready + ' ' + typeof __morva_wgpu_shutdown + ' ' +"
                           " typeof Object.getOwnPropertyDescriptor(globalThis, 'GPUDevice').get";
  for (const char* touch : {"navigator.gpu", "GPUDevice", "GPUValidationError", "__morva_wgpu_pump"}) {
    ScriptEngine engine = testing::make_engine();
    EXPECT_EQ(run(engine, kUntouched), "undefined undefined function") << touch;
    ASSERT_EQ(run(engine, std::string("globalThis.before = ") + kOwnNames + "; 1"), "1");
    // This typeof is the touch itself, since it has to read the value.
    EXPECT_EQ(run(engine, std::string("typeof ") + touch), std::string(touch) == "navigator.gpu" ? "object" : "function");
    EXPECT_EQ(run(engine, std::string(kOwnNames) +
                              ".filter((n) => !before.includes(n) && !/^__morva_wgpu_(ready|collect|runTask|pending|"
                              "shutdown|canvasExpire|canvasDispose)$/.test(n)).join()"),
              "")
        << touch;
    EXPECT_EQ(run(engine, "typeof __morva_wgpu_ready + ' ' + (navigator.gpu instanceof GPU) + ' ' +"
                          " typeof Object.getOwnPropertyDescriptor(globalThis, 'GPUDevice').value + ' ' +"
                          " __morva_wgpu_hostId"),
              "function true function " + std::to_string(engine.webgpu.borrow()->host_id))
        << touch;
  }
}

TEST(WebGpuInstallTest, PagesOverTheRealNativesGetDevicesBuffersAndErrors) {
  CountingEngine e;
  EXPECT_EQ(e.settle_out("device.pushErrorScope('validation'); device.createBuffer({ size: 4, usage: 0 });"
                         " const error = await device.popErrorScope();"
                         " out = error.constructor.name + ': ' + error.message;"),
            "GPUValidationError: buffer usage must not be zero");
  // The usage is 1 | 8, a readable buffer that can be a copy destination. The completion comes
  // from the logical device through the poll, so the await only ends because settle_out moves the
  // clock.
  EXPECT_EQ(e.settle_out("const b = device.createBuffer({ size: 16, usage: GPUBufferUsage.MAP_READ | 8 });"
                         " await b.mapAsync(GPUMapMode.READ); out = b.mapState;"),
            "mapped");
  EXPECT_EQ(e.settle_out("const d = await (await navigator.gpu.requestAdapter()).requestDevice("
                         "{ requiredLimits: { maxBindGroups: 9 } });"),
            R"(threw OperationError: limit "maxBindGroups" requested 9 but adapter supports 4)");
  EXPECT_EQ(e.settle_out("device.destroy(); const info = await device.lost; out = info.reason;"), "destroyed");
}

// A canvas context over the real canvas native, for a canvas whose snapshot the test sets in `snap`.
TEST(WebGpuInstallTest, CanvasContextsConfigureAndHandOutOneTexturePerTask) {
  CountingEngine e;
  // The context gets a function that returns the global `snap`, not a copy of it, so a body can
  // change the canvas size after the context has been made.
  const std::string context = "globalThis.snap = { id: '3', width: 8, height: 4, revision: 0, mode: 'webgpu' };"
                              " const canvas = {}; const ctx = __morva_wgpu_canvasContext(canvas, () => snap);";
  // Each configuration has one bad member and is refused with a TypeError before it takes effect.
  // The usage -16 becomes an unsigned 32-bit number with every bit from 16 upward set, and
  // TRANSIENT_ATTACHMENT is among those bits.
  EXPECT_EQ(e.settle_out(context + ""
                                   " const tries = [{ device, format: 'rgba8unorm', alphaMode: 'straight' },"
                                   " { device, format: 'rgba8unorm', colorSpace: 'rec2020' }, { device: {}, format: 'rgba8unorm' },"
                                   " { device }, { device, format: 'nope' }, { device, format: 'rgba8unorm', viewFormats: 5 },"
                                   " { device, format: 'rgba8unorm', usage: -16 }];"
                                   " out = tries.map((c) => { try { ctx.configure(c); return 'ok'; }"
                                   " catch (x) { return x.name + ': ' + x.message; } }).join(' | ');"),
            "TypeError: invalid GPUCanvasAlphaMode | TypeError: invalid PredefinedColorSpace | "
            "TypeError: configuration requires a GPUDevice from this realm | "
            "TypeError: configuration requires GPUTextureFormat | TypeError: invalid GPUTextureFormat | "
            "TypeError: viewFormats must be iterable | "
            "TypeError: TRANSIENT_ATTACHMENT is not permitted on canvas textures");
  // The usage wraps modulo 2 to the power 32, leaving 17. Two acquires in one task give the same
  // texture; canvasExpire ends that texture's turn, so the next acquire gives another object. The
  // expired one can still be asked for its width.
  EXPECT_EQ(e.settle_out(context + " ctx.configure({ device, format: 'bgra8unorm', usage: 2 ** 32 + 17 });"
                                   " const c = ctx.getConfiguration();"
                                   " const a = ctx.getCurrentTexture(), b = ctx.getCurrentTexture();"
                                   " __morva_wgpu_canvasExpire(); const n = ctx.getCurrentTexture();"
                                   " out = [c.usage, c.alphaMode, c.device === device, c.toneMapping.mode,"
                                   " a === b, a === n, a.width, a.format, ctx.canvas === canvas,"
                                   " Object.prototype.toString.call(ctx)].join();"),
            "17,opaque,true,standard,true,false,8,bgra8unorm,true,[object GPUCanvasContext]");
  // A configuration the device cannot give a texture reaches the device's error scopes, and so does each acquire.
  EXPECT_EQ(e.settle_out(context + " snap.width = 0; device.pushErrorScope('validation');"
                                   " ctx.configure({ device, format: 'rgba8unorm' });"
                                   " const first = await device.popErrorScope(); device.pushErrorScope('validation');"
                                   " ctx.getCurrentTexture(); const second = await device.popErrorScope();"
                                   " out = first.message + ' | ' + second.constructor.name;"),
            "canvas texture size is zero or exceeds maxTextureDimension2D | GPUValidationError");
  EXPECT_EQ(e.settle_out(context + " ctx.unconfigure();"
                                   " try { ctx.getCurrentTexture(); } catch (x) { out = x.name + ': ' + x.message; }"),
            "InvalidStateError: GPUCanvasContext is not configured");
}

TEST(WebGpuInstallTest, DroppedWrappersGiveTheirHostObjectsUp) {
  CountingEngine e;
  // The device is put on the global object because the loops below run as plain scripts, outside
  // the function that opened it.
  ASSERT_EQ(e.settle_out("globalThis.device = device; out = 'ready';"), "ready");
  for (int batch = 0; batch < 20; ++batch) {
    // destroy() ends the buffer but not its wrapper, which stays until it is collected. Twenty
    // batches of 5000 make 100,000 buffers in all.
    ASSERT_EQ(run(e.engine, "for (let i = 0; i < 5000; i++) device.createBuffer({ size: 16, usage: 8 }).destroy(); 1"),
              "1");
    // The wrappers have to be collected before the step, since until then nothing shows that the
    // page has dropped them.
    collect_all_garbage(e.engine.realm());
    (void)pump_step_without_frame(e.engine);
  }
  // The bounds allow for leftovers but not for growth: fewer than 1000 tokens may remain out of
  // 100,000, and fewer than 6000 slots means that later batches reused the slots of the first
  // 5000.
  EXPECT_LT(e.engine.webgpu.borrow()->token_map.size(), 1000u);
  EXPECT_LT(e.engine.webgpu.borrow()->objects.slot_count(), 6000u);
}

}  // namespace
}  // namespace morva::js
