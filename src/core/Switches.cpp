/*
 * Turns each argument into a classified reading and gathers the readings into the settings of one
 * run. ReadSwitch judges a single argument against the rule of its letter, and ParseSwitches
 * stores the accepted values until help or a refusal stops it. ApplyDefaults is a separate, later
 * step, because an empty field is how it tells that no switch set a value.
 */
#include "core/Switches.h"

#include "base/Text.h"
#include "core/Limits.h"
#include "core/Messages.h"
#include "platform/Paths.h"

namespace veldro {

namespace {

struct SwitchRule {
  const char* missing;  // nullptr: the value may be empty
  const char* tooLong;  // nullptr: any length
};

// The switches that take a value, by their lower-case letter.
const SwitchRule* RuleFor(char lower) {
  // Static, so that the pointer handed back stays valid after the return.
  static const SwitchRule a{message::MissingAreaDat, message::TooLongAreaDat};
  static const SwitchRule b{message::MissingBatch, message::TooLongBatch};
  static const SwitchRule f{message::MissingProgram, nullptr};
  static const SwitchRule i{message::MissingInbound, nullptr};
  static const SwitchRule l{nullptr, message::TooLongLog};
  static const SwitchRule t{message::MissingTicCfg, message::TooLongTicCfg};
  switch (lower) {
    case 'a':
      return &a;
    case 'b':
      return &b;
    case 'f':
      return &f;
    case 'i':
      return &i;
    case 'l':
      return &l;
    case 't':
      return &t;
    default:
      return nullptr;
  }
}

}  // namespace

SwitchReading ReadSwitch(const char* argument) {
  SwitchReading reading;
  if (argument[0] != '-' && argument[0] != '/') return reading;
  reading.letter = argument[1];
  // A lone '-' has its NUL at index 1, so skipping two characters would pass the end of the
  // string. With '-aX.DAT' the letter is 'a' and the value 'X.DAT'.
  const char* value = argument[1] == '\0' ? argument + 1 : argument + 2;
  reading.value = value;
  const char lower = FoldCase(reading.letter);
  if (lower == 'h' || lower == '?') {
    reading.kind = SwitchReading::Kind::Help;
    return reading;
  }
  const SwitchRule* rule = RuleFor(lower);
  if (rule == nullptr) {
    reading.kind = SwitchReading::Kind::Unknown;
  } else if (reading.value.empty() && rule->missing != nullptr) {
    reading.kind = SwitchReading::Kind::MissingValue;
    reading.message = rule->missing;
  } else if (rule->tooLong != nullptr && reading.value.size() > MaxValueChars) {
    reading.kind = SwitchReading::Kind::TooLong;
    reading.message = rule->tooLong;
  } else {
    reading.kind = SwitchReading::Kind::Set;
  }
  return reading;
}

SwitchOutcome ParseSwitches(int argc, const char* const argv[]) {
  SwitchOutcome outcome;
  RunSettings& settings = outcome.settings;
  for (int i = 1; i < argc; ++i) {
    SwitchReading reading = ReadSwitch(argv[i]);
    switch (reading.kind) {
      case SwitchReading::Kind::Skipped:
        continue;
      case SwitchReading::Kind::Help:
        outcome.stop = SwitchOutcome::Stop::Usage;
        return outcome;
      case SwitchReading::Kind::Unknown:
        // Letters gathered before a later stop stay in the outcome, so both can be shown.
        outcome.unknownLetters += reading.letter;
        continue;
      case SwitchReading::Kind::MissingValue:
      case SwitchReading::Kind::TooLong:
        outcome.stop = SwitchOutcome::Stop::Refused;
        outcome.refusal = reading.message;
        return outcome;
      case SwitchReading::Kind::Set:
        break;
    }
    switch (FoldCase(reading.letter)) {
      case 'a':
        // A repeated switch overwrites the earlier value, so the last one wins.
        settings.areaDatPath = std::move(reading.value);
        break;
      case 'b':
        settings.batchFileName = std::move(reading.value);
        break;
      case 'f':
        settings.fileBaseProgram = std::move(reading.value);
        break;
      case 'i':
        settings.incomingDirectory = std::move(reading.value);
        AppendDirSeparator(settings.incomingDirectory);
        break;
      case 'l':
        outcome.logFileName =
            reading.value.empty() ? std::string(DefaultLogFileName) : std::move(reading.value);
        break;
      // Only letters with a rule read as Set, so 't' is all that remains. A letter added to
      // RuleFor needs its own case here, or its value would land in ticCfgPath.
      default:  // 't'
        settings.ticCfgPath = std::move(reading.value);
        break;
    }
  }
  return outcome;
}

// The batch name and inbound stay empty, since empty has a meaning of its own for both.
void ApplyDefaults(RunSettings& settings) {
  if (settings.areaDatPath.empty()) settings.areaDatPath = DefaultAreaDatPath;
  if (settings.fileBaseProgram.empty()) settings.fileBaseProgram = DefaultFileBaseProgram;
  if (settings.ticCfgPath.empty()) settings.ticCfgPath = DefaultTicCfgPath;
}

}  // namespace veldro
