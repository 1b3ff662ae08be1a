// V8 from Debian's libnode: an isolate runs a script, and Intl formats with system ICU data.
#include <libplatform/libplatform.h>
#include <v8.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Evaluates a script in a fresh context and returns its result, or a description of its failure,
// as text, so the test compares plain strings and scripts share no globals. The caller must have
// initialised V8 and entered the isolate.
std::string run(v8::Isolate* isolate, const char* source) {
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = v8::Context::New(isolate);
  v8::Context::Scope context_scope(context);
  v8::TryCatch try_catch(isolate);
  auto code = v8::String::NewFromUtf8(isolate, source).ToLocalChecked();
  v8::Local<v8::Script> script;
  if (!v8::Script::Compile(context, code).ToLocal(&script)) return "compile error";
  v8::Local<v8::Value> result;
  if (!script->Run(context).ToLocal(&result)) {
    v8::String::Utf8Value message(isolate, try_catch.Exception());
    return std::string("exception: ") + (*message ? *message : "?");
  }
  v8::String::Utf8Value text(isolate, result);
  return *text;
}

TEST(V8SmokeTest, RunsScriptAndFormatsGermanNumbers) {
  // Static, so V8 is initialised once per process even if the test repeats.
  static std::unique_ptr<v8::Platform> platform = [] {
    v8::V8::InitializeICUDefaultLocation("");
    auto p = v8::platform::NewDefaultPlatform();
    v8::V8::InitializePlatform(p.get());
    v8::V8::Initialize();
    return p;
  }();
  v8::Isolate::CreateParams params;
  // Outlives the isolate, which uses it until Dispose.
  std::unique_ptr<v8::ArrayBuffer::Allocator> allocator(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
  params.array_buffer_allocator = allocator.get();
  v8::Isolate* isolate = v8::Isolate::New(params);
  {
    // The inner block exits the isolate before Dispose, which must not run on an entered one.
    v8::Isolate::Scope isolate_scope(isolate);
    EXPECT_EQ(run(isolate, "[1, 2, 3].map(x => x * 7).join(',')"), "7,14,21");
    // Needs German locale data: dots group thousands, a comma marks decimals.
    EXPECT_EQ(run(isolate, "new Intl.NumberFormat('de-DE').format(1234567.891)"), "1.234.567,891");
    EXPECT_EQ(run(isolate, "throw new Error('boom')"), "exception: Error: boom");
  }
  isolate->Dispose();
}

}  // namespace
