// The host API script's link, location and event halves against a recording fake of the bridge: the intent poller,
// the events client on top of it, and navigator.geolocation over host.location.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host-functions/tests/recording_bridge.h"

namespace morva::host {
namespace {

using testing::RecordedCall;

std::string ok(const std::string& value_json) { return R"({"ok":true,"value":)" + value_json + "}"; }

class HostApiLinksScriptTest : public testing::RecordingBridgeTest {
 protected:
  void install(const std::string& capabilities_json) {
    RecordingBridgeTest::install(capabilities_json,
                                 "globalThis.console = globalThis.console || {}; globalThis.__warnings = [];"
                                 "console.warn = (m) => __warnings.push(String(m));");
  }

  std::vector<std::string> calls_to(const std::string& method) const {
    std::vector<std::string> args;
    for (const RecordedCall& call : calls_) {
      if (call.module + "." + call.method == method) args.push_back(call.args);
    }
    return args;
  }
};

TEST_F(HostApiLinksScriptTest, EverySubscriberGetsEachLinkWithACallerButNeverTheToken) {
  install("[]");
  answer_ = [](const RecordedCall& call) {
    if (call.method == "takePendingDetailed") {
      return ok(R"([{"url":"myapp://a","caller":{"package":"com.x","cert_digest":"","verified":1},"replyToken":"tok-1"},
                    {"url":"myapp://b","caller":{"package":null,"cert_digest":null,"verified":false},"replyToken":null}])");
    }
    return ok("null");
  };
  EXPECT_EQ(run("globalThis.seen = []; globalThis.replyTo = null;"
                "globalThis.stop1 = host.intent.onOpen((url, c) => {"
                "  if (c.reply) replyTo = c.reply;"
                "  seen.push(['1', url, c.package, c.certDigest, c.verified, typeof c.reply, Object.isFrozen(c),"
                "    JSON.stringify(c).indexOf('tok-1')]); });"
                "host.intent.onOpen(() => { throw new Error('ignored'); });"
                "JSON.stringify(seen)"),
            "[]");
  EXPECT_EQ(run("JSON.stringify(seen)"),
            R"([["1","myapp://a","com.x",null,true,"function",true,-1],["1","myapp://b",null,null,false,"object",true,-1]])");
  EXPECT_EQ(calls_to("intent.takePendingDetailed").size(), 1u);
  run("replyTo('myapp://done?x=1')");
  EXPECT_EQ(calls_to("intent.reply"), std::vector<std::string>{R"({"replyToken":"tok-1","url":"myapp://done?x=1"})"});
  EXPECT_EQ(run("stop1(); stop1(); typeof stop1"), "function");
  EXPECT_EQ(run("String(host.intent.onOpen(5)())"), "undefined");
}

TEST_F(HostApiLinksScriptTest, AnEventLinkBecomesARequestThatReportsOnce) {
  install(R"(["host.events"])");
  std::string pending = R"([{"url":"myapp://event?id=a%2Fb&token=x=y","caller":{},"replyToken":null},
                            {"url":"myapp://event/123","caller":{},"replyToken":null},
                            {"url":"myapp://event?id=n1","caller":{},"replyToken":null}])";
  answer_ = [&pending](const RecordedCall& call) {
    if (call.method == "takePendingDetailed") return ok(std::exchange(pending, "[]"));
    if (call.method == "fetchEvent") return ok(R"({"eventName":"order","eventJson":{"n":1},"status":"NEW"})");
    return ok("null");
  };
  run("globalThis.posts = [];"
      "globalThis.fetch = (url, init) => { posts.push([url, init.headers['X-Result-Token'], init.body]);"
      "  return Promise.resolve({ ok: true, status: 200, json: () => Promise.resolve({ saved: 1 }) }); };"
      "globalThis.events = [];"
      "host.events.configure({ apiBase: 'http://127.0.0.1:9/api/' });"
      "host.events.onRequest((e) => events.push(e));");
  EXPECT_EQ(calls_to("events.fetchEvent"), (std::vector<std::string>{R"({"id":"a/b"})", R"({"id":"n1"})"}));
  EXPECT_EQ(run("JSON.stringify(__warnings)"),
            R"(["host.events: deeplink has no ?id= parameter, ignoring: myapp://event/123"])");
  EXPECT_EQ(run("JSON.stringify(events.map((e) => [e.id, e.name, e.input, e.status]))"),
            R"([["a/b","order",{"n":1},"NEW"],["n1","order",{"n":1},"NEW"]])");

  run("globalThis.outcomes = [];"
      "const record = (p) => p.then((v) => outcomes.push('ok ' + JSON.stringify(v)),"
      "  (e) => outcomes.push('err ' + e.code + ' ' + e.message));"
      "record(events[0].complete({ done: true })); record(events[0].complete(1)); record(events[1].fail('no'));");
  EXPECT_EQ(run("JSON.stringify(outcomes.sort())"),
            R"(["err event_already_reported result already reported for a/b","ok null","ok {\"saved\":1}"])");
  EXPECT_EQ(run("JSON.stringify(posts)"),
            R"([["http://127.0.0.1:9/api/events/a%2Fb/result","x=y","{\"status\":\"COMPLETED\",\"result\":{\"done\":true}}"]])");
  EXPECT_EQ(calls_to("intent.launch"), std::vector<std::string>{R"({"url":"lumo://event?id=n1&status=failed"})"});
}

TEST_F(HostApiLinksScriptTest, AFailedReportMayBeRetried) {
  install(R"(["host.events"])");
  std::string pending = R"([{"url":"myapp://event?id=e1&resultToken=r","caller":{},"replyToken":null}])";
  answer_ = [&pending](const RecordedCall& call) {
    if (call.method == "takePendingDetailed") return ok(std::exchange(pending, "[]"));
    if (call.method == "fetchEvent") return ok(R"({"eventName":"x","eventJson":null})");
    return ok("null");
  };
  run("globalThis.statuses = [503, 200]; globalThis.outcomes = [];"
      "globalThis.fetch = () => Promise.resolve({ ok: statuses[0] === 200, status: statuses.shift(),"
      "  json: () => Promise.reject(new Error('empty')) });"
      "globalThis.events = []; host.events.onRequest((e) => events.push(e));");
  run("events[0].complete(null).then(null, (e) => { outcomes.push(e.code + ' ' + e.message);"
      "  return events[0].complete(null).then((v) => outcomes.push('ok ' + v)); });");
  EXPECT_EQ(run("JSON.stringify(outcomes)"), R"js(["event_report_failed broker rejected result (503)","ok null"])js");
}

TEST_F(HostApiLinksScriptTest, WithoutHandlersOrAgentHostTheEventFails) {
  install(R"(["host.events"])");
  std::string pending = R"([{"url":"myapp://event?id=e2","caller":{},"replyToken":null}])";
  answer_ = [&pending](const RecordedCall& call) {
    if (call.method == "takePendingDetailed") return ok(std::exchange(pending, "[]"));
    if (call.method == "fetchEvent") return ok(R"({"eventName":"x","eventJson":{}})");
    return ok("null");
  };
  // A handler subscribes, then leaves: in auto mode the subscription stays and events go to the agent host.
  run("const stop = host.events.onRequest(() => {}); stop();");
  EXPECT_EQ(calls_to("intent.launch"), std::vector<std::string>{R"({"url":"lumo://event?id=e2&status=failed"})"});
}

TEST_F(HostApiLinksScriptTest, GeolocationPollsTheHostAndReportsStandardErrors) {
  install(R"(["host.location"])");
  std::string outcome = R"({"status":"position","coords":{"latitude":52.5,"longitude":13.4,"accuracy":25,)"
                        R"("altitude":null},"timestamp":7})";
  answer_ = [&outcome](const RecordedCall& call) {
    if (call.method == "getCurrent") return ok(R"({"requestId":4})");
    if (call.method == "poll") return ok(outcome);
    return ok("null");
  };
  run("globalThis.got = [];"
      "navigator.geolocation.getCurrentPosition((p) => got.push(['ok', p.coords.latitude, p.coords.altitude,"
      "  p.timestamp]), (e) => got.push(['err', e.code, e.message]), { maximumAge: -5 });");
  EXPECT_EQ(run("JSON.stringify(got)"), R"([["ok",52.5,null,7]])");
  EXPECT_EQ(calls_to("location.getCurrent"),
            std::vector<std::string>{R"({"options":{"enableHighAccuracy":false,"timeoutMs":600000,"maximumAgeMs":0}})"});
  EXPECT_EQ(calls_to("location.poll"), std::vector<std::string>{R"({"requestId":4})"});

  run("navigator.geolocation.getCurrentPosition(() => got.push('late'), (e) => got.push(['err', e.code, e.message,"
      "  e.TIMEOUT]), { timeout: 0 });");
  EXPECT_EQ(run("JSON.stringify(got.slice(1))"), R"([["err",3,"no position arrived before the timeout elapsed",3]])");
  EXPECT_EQ(calls_to("location.stopRequest"), std::vector<std::string>{R"({"requestId":4})"});

  outcome = R"({"status":"failed","code":1,"message":""})";
  run("navigator.geolocation.getCurrentPosition(() => {}, (e) => got.push([e.code, e.message]));");
  EXPECT_EQ(run("JSON.stringify(got.slice(2))"), R"([[1,"location permission was denied"]])");
  EXPECT_EQ(run("try { navigator.geolocation.watchPosition(); } catch (e) { e.name + ': ' + e.message }"),
            "TypeError: watchPosition requires a success callback");
}

TEST_F(HostApiLinksScriptTest, AWatchClearedBeforeItStartsIsStoppedAtOnce) {
  install(R"(["host.location"])");
  answer_ = [](const RecordedCall& call) {
    if (call.method == "startWatch") return ok(R"({"watchId":11})");
    return ok("null");
  };
  // The start is answered at once but settles later: the handle is cleared before the answer is read.
  EXPECT_EQ(run("const h = navigator.geolocation.watchPosition(() => {}); navigator.geolocation.clearWatch(h); h"), "1");
  EXPECT_EQ(calls_to("location.stopWatch"), std::vector<std::string>{R"({"watchId":11})"});
  EXPECT_TRUE(calls_to("location.pollWatch").empty());
}

TEST_F(HostApiLinksScriptTest, GatedModulesNeedTheirCapabilities) {
  install("[]");
  EXPECT_EQ(run("[typeof host.location, typeof host.events, typeof host.push, typeof host.speech, typeof host.intent,"
                " typeof host.webview].join()"),
            "undefined,undefined,undefined,undefined,object,object");
  install(R"(["host.push","host.speech"])");
  run("host.push.connect(null); host.speech.connect('u', undefined); host.speech.send(); host.webview.open(0);");
  EXPECT_EQ(calls_to("push.connect"), std::vector<std::string>{R"({"clientId":""})"});
  EXPECT_EQ(calls_to("speech.connect"), std::vector<std::string>{R"({"url":"u","token":""})"});
  EXPECT_EQ(calls_to("speech.send"), std::vector<std::string>{R"({"message":{}})"});
  EXPECT_EQ(calls_to("webview.open"), std::vector<std::string>{R"({"url":"0"})"});
}

}  // namespace
}  // namespace morva::host
