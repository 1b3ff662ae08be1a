/*
 * Turns the arguments of a page's console call into one line of text, prints it and keeps it in a
 * bounded history. Registration binds a level and a history handle into a native; each call joins
 * its argument texts and hands the result to write_console_message, which both prints and records.
 * The three natives are given the same history handle.
 */
#include "morva-js/dom_shim/window/console_natives.h"

#include <string>
#include <utility>

#include "morva-base/log.h"
#include "morva-js/engine/v8/native.h"

namespace morva::js {

namespace {

std::string_view level_text(ConsoleLevel level) {
  switch (level) {
    case ConsoleLevel::Warn:
      return "warn";
    case ConsoleLevel::Error:
      return "error";
    case ConsoleLevel::Info:
      break;
  }
  return "info";
}

bool is_object_value(const ScriptValue& value) {
  return value.kind() == ScriptValueKind::Object || value.kind() == ScriptValueKind::Function ||
         value.kind() == ScriptValueKind::Array;
}

// An Error's stack names where it was thrown; any other value reads as its own text.
std::string argument_text(const NativeArgs& args, std::size_t index) {
  const ScriptValue value = native_arg(args, index);
  if (is_object_value(value)) {
    // A stack that cannot be read, is null or undefined, or converts to empty text falls through
    // to the value's own text below.
    if (base::Result<ScriptValue> stack = get_property_in_scope(args, value, "stack");
        stack && !stack->is_undefined() && !stack->is_null()) {
      if (base::Result<std::string> text = value_to_string_in_scope(args, *stack); text && !text->empty()) {
        return std::move(*text);
      }
    }
  }
  base::Result<std::string> text = value_to_string_in_scope(args, value);
  return text ? std::move(*text) : std::string();
}

}  // namespace

void ConsoleHistory::append(ConsoleHistoryEntry entry) {
  // Evicting before the push keeps the size at or below kCapacity: with 256 entries the oldest
  // goes and the new one makes 256 again.
  if (entries_.size() >= kCapacity) entries_.pop_front();
  entries_.push_back(std::move(entry));
}

void write_console_message(const ConsoleHistoryHandle& history, ConsoleLevel level, std::string message) {
  // The levelled log writes to standard error too, so the line is written here only: once whatever MORVA_LOG says.
  base::write_stderr_line("[js:" + std::string(level_text(level)) + "] " + message);
  // The message may be moved only now, since the printed line above reads it.
  history.borrow_mut()->append(ConsoleHistoryEntry{.message = std::move(message), .level = level});
}

base::Result<void> register_console_native(EngineRealm& realm, std::string_view name, ConsoleLevel level,
                                           const ConsoleHistoryHandle& history) {
  // The captures are copies because the native outlives this call, while `history` is only a
  // reference.
  NativeFn native = [history, level](const NativeArgs& args) -> base::Result<ScriptValue> {
    std::string message;
    for (std::size_t i = 0; i < args.count(); ++i) {
      if (i > 0) message.push_back(' ');
      message += argument_text(args, i);
    }
    write_console_message(history, level, std::move(message));
    return ScriptValue::undefined();
  };
  return register_global_fn(realm, "__morva_console_" + std::string(name), std::move(native));
}

base::Result<void> register_console_natives(EngineRealm& realm, const ConsoleHistoryHandle& history) {
  MORVA_TRY(register_console_native(realm, "log", ConsoleLevel::Info, history));
  MORVA_TRY(register_console_native(realm, "warn", ConsoleLevel::Warn, history));
  MORVA_TRY(register_console_native(realm, "error", ConsoleLevel::Error, history));
  return {};
}

}  // namespace morva::js
