/*
 * Turns a finished report into one JSON document. RenderJson works out how far the check came and
 * fills or nulls each part accordingly, while small builders make the parts from the facts. Text
 * taken from the facts and entries passes through Text, which makes valid UTF-8 of whatever bytes
 * it holds. The ordered JSON type writes keys in the order they are assigned, so moving an
 * assignment changes the output.
 */
#include "check/Json.h"

#include <nlohmann/json.hpp>

#include "base/Text.h"
#include "core/Version.h"

namespace veldro {

namespace {

using Json = nlohmann::ordered_json;

// Bytes as characters U+0000-U+00FF, in UTF-8, which the library writes out.
Json Text(const std::string& bytes) {
  // Works byte by byte, without asking for the encoding: 0xE9 becomes 0xC3 0xA9, the UTF-8 of
  // U+00E9. A reader gets the original bytes back by taking each character's number as one byte.
  // Without this step the library would throw on bytes that are not valid UTF-8.
  std::string utf8;
  utf8.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, 0xE9 would be negative and pass the test below as ASCII.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return Json(std::move(utf8));
}

// Keeps an absent value (null) apart from an empty one ("").
Json TextOrNull(const std::optional<std::string>& bytes) {
  return bytes ? Text(*bytes) : Json(nullptr);
}

// Whatever is not a problem is called a note, so Findings leaves out Information entries before it
// asks.
const char* LevelName(Level level) {
  return level == Level::Problem ? "problem" : "note";
}

const char* TicCfgOutcome(const TicCfgFacts& ticCfg) {
  // Tested first, so that a result is not reported for a file that was not read.
  if (!ticCfg.read) return "not-read";
  switch (ticCfg.result.outcome) {
    case TicCfgResult::Outcome::Read:
      return "read";
    case TicCfgResult::Outcome::CannotOpen:
      return "cannot-open";
    case TicCfgResult::Outcome::LineInError:
      return "line-in-error";
    case TicCfgResult::Outcome::TooManyAreas:
      return "too-many-areas";
  }
  // Reached only by a value outside the enumerators; with no default above, a compiler can warn
  // when a new outcome lacks its case.
  return "read";
}

Json Settings(const SetupFacts& facts) {
  const RunFacts& run = facts.run;
  const RunSettings& settings = run.settings;
  Json json;
  json["ticCfg"] = Text(settings.ticCfgPath);
  json["areaDat"] = Text(settings.areaDatPath);
  json["inbound"] = Text(settings.incomingDirectory);
  json["fileBaseProgram"] = Text(settings.fileBaseProgram);
  // An empty batch file name is what marks spawn mode; Run uses the same test, so both parts
  // agree.
  json["mode"] = settings.batchFileName.empty() ? "spawn" : "batch";
  json["batchFile"] = settings.batchFileName.empty() ? Json(nullptr) : Text(settings.batchFileName);
  json["log"] = TextOrNull(run.logFileName);
  return json;
}

Json Arguments(const Report& report) {
  Json arguments = Json::array();
  const ArgumentsRead& read = report.facts->arguments;
  // The first section must exist, and its entries must run parallel to the arguments: entry i
  // judges argument i. The loop ends with the shorter of the two.
  const ReportSection& section = report.sections.front();
  for (std::size_t i = 0; i < read.arguments.size() && i < section.entries.size(); ++i) {
    const ReportEntry& entry = section.entries[i];
    Json argument;
    argument["text"] = Text(read.arguments[i].text);
    // The code is read for problems alone, so a problem entry here must carry one.
    argument["problem"] =
        entry.level == Level::Problem ? Json(FindingWord(*entry.code)) : Json(nullptr);
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

Json Area(const RecordFacts& record) {
  Json area;
  area["record"] = record.number;
  area["name"] = Text(record.name);
  area["path"] = record.hasPath ? Text(record.storedPath) : Json(nullptr);
  return area;
}

const char* PairedName(PairedBy how) {
  switch (how) {
    case PairedBy::Spelling:
      return "spelling";
    case PairedBy::LetterCase:
      return "letter-case";
    case PairedBy::Directory:
      return "directory";
    case PairedBy::None:
      break;
  }
  return "none";
}

Json Echoes(const SetupFacts& facts) {
  // Made an array at once: a plain Json starts as null, and a list without entries would be
  // written as null instead of [].
  Json echoes = Json::array();
  for (const EchoFacts& echo : facts.ticCfg.echoes) {
    // An echo with no record, or one whose record Paired does not find, gives a null pointer, and
    // its area is written as null.
    const RecordFacts* record = echo.record ? facts.areaDat.Paired(*echo.record) : nullptr;
    Json json;
    json["tag"] = Text(echo.tag);
    json["directory"] = Text(echo.writtenDir);
    json["line"] = echo.place.line;
    json["paired"] = PairedName(HowPaired(echo, record));
    json["area"] = record != nullptr ? Area(*record) : Json(nullptr);
    json["filesWaiting"] = echo.filesWaiting;
    echoes.push_back(std::move(json));
  }
  return echoes;
}

Json UnfedAreas(const AreaDatFacts& areaDat) {
  Json json;
  // The count has its own field and is not the length of the list below, so the two need not be
  // equal.
  json["count"] = areaDat.unpairedRecordCount;
  Json listed = Json::array();
  for (const RecordFacts& record : areaDat.unpairedRecords) listed.push_back(Area(record));
  json["listed"] = std::move(listed);
  return json;
}

Json Inbound(const InboundFacts& inbound) {
  Json json;
  json["directory"] = Text(inbound.directory);
  json["pattern"] = Text(inbound.pattern);
  json["ticFiles"] = inbound.ticFiles;
  Json tags = Json::array();
  for (const TagFacts& tag : inbound.tags) {
    Json one;
    one["tag"] = Text(tag.tag);
    one["files"] = tag.files;
    // Null where no file's tag led to an area.
    one["updates"] = TextOrNull(tag.updates);
    tags.push_back(std::move(one));
  }
  json["tags"] = std::move(tags);
  return json;
}

const char* StallName(Stall::Where where) {
  switch (where) {
    case Stall::Where::Log:
      return "log";
    case Stall::Where::TicCfg:
      return "ticCfg";
    case Stall::Where::AreaDat:
      return "areaDat";
  }
  return "log";
}

Json Run(const SetupFacts& facts) {
  const PredictedRun& predicted = facts.predicted;
  const RunRecord& record = predicted.record;
  Json json;
  const bool spawn = facts.run.settings.batchFileName.empty();
  json["mode"] = spawn ? "spawn" : "batch";
  Json words = Json::array();
  std::optional<std::string> command;
  // Without a plan, or with an empty command, words stays [] and command is null.
  if (record.plan && !record.plan->command.empty()) {
    const UpdateCommand& planned = record.plan->command;
    for (const std::string& word : planned.words) words.push_back(Text(word));
    // The parts are joined by one blank: "fb" and "a b" give "fb a b". The words list keeps the
    // borders between words, which this line does not show.
    command = planned.programPart + " " + planned.argumentPart;
  }
  json["program"] = Text(facts.run.settings.fileBaseProgram);
  // The file the start would use, as the run's own start looks it up, or
  // the check's look-up where the run does not come to the start.
  const ProgramLookup* lookup = predicted.start                             ? &*predicted.start
                                : facts.reached == SetupFacts::Reached::All ? &facts.run.program
                                                                            : nullptr;
  // Null when neither look-up applies or when the one chosen found no path.
  json["programFile"] =
      lookup != nullptr && !lookup->path.empty() ? Text(lookup->path) : Json(nullptr);
  // The presence test must come first, as Ran needs a spawn to ask; no spawn means false.
  json["starts"] = record.spawn.has_value() && record.spawn->Ran();
  Json assumes = Json::array();
  for (const Assumption assumption : predicted.assumptions) {
    assumes.push_back(AssumptionWord(assumption));
  }
  json["assumes"] = std::move(assumes);
  json["words"] = std::move(words);
  json["command"] = TextOrNull(command);
  json["batchText"] = TextOrNull(predicted.batch);
  // A run that stalls has no exit code, so exactly one of exitCode and waitsAt is null.
  json["exitCode"] = predicted.stall ? Json(nullptr) : Json(predicted.exitCode);
  json["waitsAt"] = predicted.stall ? Json(StallName(predicted.stall->where)) : Json(nullptr);
  json["stdout"] = Text(predicted.out);
  json["stderr"] = Text(predicted.err);
  json["log"] = Text(predicted.log);
  return json;
}

// The whole of an entry but its fix, as one line of text: its text, each
// row's cells and its details, a blank apart.
std::string EntryText(const ReportEntry& entry) {
  // Empty parts are skipped, so no blank is doubled: text "A", cells "b" and "" and detail "c"
  // give "A b c".
  std::string text = entry.text;
  const auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ' ';
    text += part;
  };
  for (const std::vector<std::string>& row : entry.rows) {
    for (const std::string& cell : row) add(cell);
  }
  for (const std::string& detail : entry.details) add(detail);
  return text;
}

Json Findings(const Report& report) {
  Json findings = Json::array();
  for (const ReportSection& section : report.sections) {
    for (const ReportEntry& entry : section.entries) {
      // Information is not a finding. The entries that remain must each have a code, since it is
      // read below without a test.
      if (entry.level == Level::Information) continue;
      Json finding;
      finding["level"] = LevelName(entry.level);
      finding["code"] = FindingWord(*entry.code);
      finding["section"] = section.id;
      finding["subject"] = Text(entry.subject);
      finding["text"] = Text(EntryText(entry));
      finding["fix"] = entry.fix.empty() ? Json(nullptr) : Text(entry.fix);
      Json changes = Json::array();
      for (const FixChange& change : entry.changes) {
        Json one;
        one["file"] = change.file == FixChange::File::TicCfg ? "TIC.CFG" : "AREA.DAT";
        // A change in TIC.CFG is placed by its line, one in AREA.DAT by its record, which is null
        // when the change names none.
        if (change.file == FixChange::File::TicCfg) {
          one["line"] = change.line;
        } else {
          one["record"] = change.record ? Json(*change.record) : Json(nullptr);
        }
        // A change carries either a path or a tag; an empty tag is what selects the path.
        if (change.tag.empty()) {
          one["path"] = Text(change.path);
        } else {
          one["tag"] = Text(change.tag);
        }
        changes.push_back(std::move(one));
      }
      finding["changes"] = std::move(changes);
      findings.push_back(std::move(finding));
    }
  }
  return findings;
}

}  // namespace

std::string RenderJson(const Report& report) {
  const SetupFacts& facts = *report.facts;
  // These gates differ: a usage error leaves out settings, ticCfg and run, while switches that end
  // the run leave out the first two but still give the run. The tests with >= rely on the order of
  // the Reached values.
  const bool predicted = facts.arguments.usageError.empty();
  const bool read = predicted && facts.arguments.runEnds.empty();
  const bool paired = facts.reached >= SetupFacts::Reached::AreaDat;
  Json json;
  json["format"] = "veldro-check";
  json["formatVersion"] = JsonFormatVersion;
  json["version"] = VersionText;
  json["exitCode"] = report.exitCode;
  json["stopped"] = report.stop.empty() ? Json(nullptr) : Text(report.stop);
  json["stoppedCode"] = report.stopCode ? Json(StopWord(*report.stopCode)) : Json(nullptr);
  json["problems"] = report.problems;
  json["notes"] = report.notes;
  json["arguments"] = Arguments(report);
  json["settings"] = read ? Settings(facts) : Json(nullptr);
  if (read) {
    Json ticCfg;
    ticCfg["path"] = Text(facts.ticCfg.path);
    ticCfg["outcome"] = TicCfgOutcome(facts.ticCfg);
    ticCfg["echoes"] = facts.ticCfg.echoes.size();
    json["ticCfg"] = std::move(ticCfg);
  } else {
    json["ticCfg"] = nullptr;
  }
  // Given as soon as TIC.CFG is done, one stage before the echoes; its read field tells whether
  // AREA.DAT itself was read.
  if (facts.reached >= SetupFacts::Reached::TicCfg) {
    const AreaDatFacts& areaDat = facts.areaDat;
    Json json_;
    json_["path"] = Text(areaDat.path);
    json_["read"] = areaDat.read;
    json_["recordLength"] = areaDat.recordLength;
    json_["records"] = areaDat.records;
    json_["withPath"] = areaDat.withPath;
    json["areaDat"] = std::move(json_);
  } else {
    json["areaDat"] = nullptr;
  }
  // Before pairing the echoes are an empty list but unfedAreas is null, so a reader learns from
  // the latter that no pairing took place.
  json["echoes"] = paired ? Echoes(facts) : Json::array();
  json["unfedAreas"] = paired ? UnfedAreas(facts.areaDat) : Json(nullptr);
  json["inbound"] =
      facts.reached == SetupFacts::Reached::All ? Inbound(facts.inbound) : Json(nullptr);
  json["run"] = predicted ? Run(facts) : Json(nullptr);
  json["findings"] = Findings(report);
  return json.dump(2, ' ', true) + "\n";
}

}  // namespace veldro
