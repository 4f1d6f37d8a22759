// What the report's sections share: how an entry is made, and how VELDRO's
// own texts are quoted in it. Each section is built in a room of its own:
// ReportArguments.cpp, ReportTicCfg.cpp, ReportAreaDat.cpp, ReportPairing.cpp
// (with ReportUnpaired.cpp), ReportInbound.cpp, ReportRun.cpp (with
// ReportFolders.cpp); Report.cpp puts them in order.
#pragma once

#include <cstddef>
#include <string>

#include "check/Report.h"
#include "check/Setup.h"
#include "core/Log.h"
#include "load/TicCfgReader.h"
#include "platform/Inspect.h"

namespace veldro::report {

using Outcome = TicCfgResult::Outcome;

// A text VELDRO shows, as the report quotes it: its values filled in, and
// the line ends before and after it left out.
std::string Said(const char* format, ...) VELDRO_PRINTF_FORMAT(1, 2);

// The two lines VELDRO prints for a program it could not start, each quoted.
std::string ReturnCodeSaid(int error);

std::string Ordinal(int n);
std::string ErrorText(int error);
std::string FolderName(const std::string& folder);

ReportEntry Info(std::string text);
ReportEntry Problem(FindingCode code, std::string subject, std::string text);
void MakeProblem(ReportEntry& entry, FindingCode code, std::string subject);

std::string LineOf(const EchoFacts& echo);

// `word` as one word of a shell command a fix gives: as it is when it holds
// nothing the shell reads, else in single quotes; shown as Shown shows it.
std::string ShellWord(const std::string& word);

// "user bbs (1001)", or "user 1001" where the system has no name for it;
// GroupText the same for a group.
std::string UserText(unsigned long user);
std::string GroupText(unsigned long group);

// "and 12 more": the entries of a list past those it names.
std::string More(std::size_t count, std::size_t listed, const char* what);

// What a read of a FIFO or device would do, in VELDRO's run.
std::string StallText(OtherKind kind, const char* what);

// The name of the area `echo` pairs with; empty when none.
std::string AreaName(const SetupFacts& facts, const EchoFacts& echo);

ReportSection ArgumentsSection(const SetupFacts& facts);
ReportSection TicCfgSection(const SetupFacts& facts);
ReportSection AreaDatSection(const SetupFacts& facts);
ReportSection PairingSection(const SetupFacts& facts);
ReportSection InboundSection(const SetupFacts& facts);
ReportSection RunSection(const SetupFacts& facts);

// An echo that pairs with no area: the nearest record and the fixes that
// work, or, with no record near, what a new area needs.
// `caseOnly`: a record of the echo's directory in another letter case that
// is another directory on disk, or nullptr.
void DescribeUnpaired(const EchoFacts& echo, const RecordFacts* caseOnly, ReportEntry& entry);

// The run's batch file and log, and the folders on the way to them.
void BatchEntries(const RunFacts& run, ReportSection& section);
void LogEntry(const SetupFacts& facts, ReportSection& section);

}  // namespace veldro::report
