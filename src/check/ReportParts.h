// What the report's sections share: how an entry is made, and how VELDRO's
// own texts are quoted in it. Each section is built in a room of its own:
// ReportArguments.cpp, ReportTicCfg.cpp, ReportAreaDat.cpp, ReportPairing.cpp
// (with ReportUnpaired.cpp), ReportInbound.cpp, ReportRun.cpp (with
// ReportFolders.cpp); Report.cpp puts them in order.
#pragma once

#include <cstddef>
#include <string>

#include "check/Facts.h"
#include "check/Report.h"
#include "core/Log.h"
#include "load/TicCfgReader.h"
#include "platform/Inspect.h"

namespace veldro::report {

using Outcome = TicCfgResult::Outcome;

// A text VELDRO shows, as the report quotes it: its values filled in, and
// the line ends before and after it left out.
std::string MessageText(const char* format, ...) VELDRO_PRINTF_FORMAT(1, 2);

// The two lines VELDRO prints for a program it could not start, each quoted.
std::string ReturnCodeMessage(int error);

std::string Ordinal(int n);
std::string ErrorText(int error);
std::string FolderName(const std::string& folder);

ReportEntry Info(std::string text);
ReportEntry Problem(FindingCode code, std::string subject, std::string text);
void MakeProblem(ReportEntry& entry, FindingCode code, std::string subject);

std::string LineOf(const EchoFacts& echo);

// `word` as one word of a sh command a fix gives: as it is when it holds
// nothing the shell reads and does not begin with '-' or '=', else in
// single quotes, its control bytes shown as DisplayText shows them (such a
// word names no file then, and does no harm). A fix's command puts "--"
// before its paths as well, so that no path is read as an option.
//
//   word                      written
//   /bbs/spool                /bbs/spool
//   x y;touch PWNED;          'x y;touch PWNED;'
//   it's                      'it'\''s'
//   -rf                       '-rf'
//   *.sh                      '*.sh'
//   (empty)                   ''
std::string ShellWord(const std::string& word);

// Whether a change may write `tag` into TIC.CFG: not a tag that holds a
// control byte, which no sysop's TIC.CFG holds and a .TIC file from a
// remote node may; RemoteTagText says why no change is offered for it.
bool TicCfgMayHoldTag(const std::string& tag);
std::string RemoteTagText();

// `path` as one word of a cmd.exe command: in double quotes, with ".\" put
// before it where it begins as a switch would; empty where cmd.exe cannot
// be given it as it is (a % or !, which it expands in quotes too, a ", a
// control byte, a '\' at the end, which would take the closing quote).
std::string CmdWord(const std::string& path);

// The commands that let VELDRO's user write the file `path` on Windows: its
// read-only attribute cleared; given with -`option` otherwise.
std::string AttributeWriteFix(const std::string& path, char option);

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
