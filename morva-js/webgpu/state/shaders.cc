/*
 * Compiles WGSL source from a JSON descriptor into a registered shader module and answers with its
 * token and messages. The source size is charged twice for different spans: once for the compile
 * in flight, and once for the module kept in the table. Refusing the first charge ends the call
 * without a token; refusing the second still registers a record, only without a native handle.
 */
#include "morva-js/webgpu/state/shaders.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-webgpu/shader/wgsl.h"

namespace morva::js {

using base::json::Json;

namespace {

Json messages_json(const std::vector<webgpu::CompilationMessage>& messages) {
  Json list = Json::array();
  for (const webgpu::CompilationMessage& message : messages) {
    Json entry = Json::object();
    entry["type"] = message.type;
    entry["message"] = message.message;
    entry["lineNum"] = message.line_num;
    entry["linePos"] = message.line_pos;
    entry["offset"] = message.offset;
    entry["length"] = message.length;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace

Json create_shader_module(WebGpuHost& host, GpuToken device_token, std::string_view descriptor_json) {
  const Json descriptor = descriptor_object(descriptor_json);
  CreationScope scope(host, device_token, ScopeForm::Creating);
  if (resolve_record<DeviceRecord>(host, scope.device()) == nullptr) {
    return scope.finish(Json{{"result", "invalid-device"}});
  }
  const std::string code = text_member(descriptor, "code").value_or("");
  std::string label = label_member(descriptor);

  ShaderModuleRecord module;
  std::vector<webgpu::CompilationMessage> messages;
  if (host.logical_device) {
    gpu::LogicalDevice& logical = *host.logical_device;
    // Held while the module is made, so that compiles in flight count against the page.
    auto compiling = gpu::charge_shader_compilation(logical, code.size());
    // This exit comes before compile_wgsl and register_object, so it carries an empty message list
    // and no token.
    if (!compiling) {
      Json record = Json::object();
      record["result"] = "invalid";
      record["error"] = compiling.error().text();
      record["messages"] = Json::array();
      record["gpuError"] = Json{{"kind", "out-of-memory"}, {"message", compiling.error().text()}};
      return scope.finish(std::move(record));
    }
    webgpu::CompiledShader compiled = webgpu::compile_wgsl(logical.instance(), logical.device(), code);
    messages = std::move(compiled.messages);
    // Without a native device there is never a module to test, so an empty message list stands for
    // success and a null module is inserted. With a device, a null module is not inserted even
    // when there are no messages.
    if (compiled.module || (!logical.device() && messages.empty())) {
      const gpu::GpuBudgetCounters counters = gpu::GpuBudgetCounters{}
                                                  .with(gpu::BudgetCounter::Objects, 1)
                                                  .with(gpu::BudgetCounter::Shaders, 1)
                                                  .with(gpu::BudgetCounter::ShaderSource, code.size());
      if (gpu::charge_counters(logical, counters, 0)) {
        module.native = logical.table().insert(gpu::ShaderModule{std::move(compiled.module)}, 0);
      }
    }
  }
  const GpuToken token = register_object(host, label, std::move(module));
  // The messages go out beside the token, so a module that failed to compile still tells the page
  // why.
  Json record = created_answer(token, std::move(label));
  record["messages"] = messages_json(messages);
  return scope.finish(std::move(record));
}

}  // namespace morva::js
