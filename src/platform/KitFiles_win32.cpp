/*
 * Carries out the queue's file steps through Win32 calls and turns the system's errors into errno
 * values for the caller. The lock lasts as long as an open handle does, and the steps that create,
 * link or move a name refuse one that is taken. Names read from folders come in as wide text and
 * pass through NarrowName, for the listing and the watch alike. The watch arms one request per
 * folder in its constructor, then a reader thread waits, hands the names on and arms again until
 * Stop sets an event and joins it.
 */
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/Handles_win32.h"
#include "platform/KitFiles.h"
#include "platform/LastError_win32.h"

namespace veldro {

const char FolderListSeparator = ';';

// The layout of a DOS-era BBS: the mailer's inbound, the processor and
// the BBS each in a folder of their own below C:\, and VELDRO's below
// C:\VELDRO. The PATH stays the one the run got.
const char* const KitDefaultValues[13] = {
    "VELDRO.exe",
    "veldro-check.exe",
    "C:\\TICK\\TIC.CFG",
    "C:\\MAX\\AREA.DAT",
    "C:\\FD\\INBOUND",
    "C:\\MAX\\FBP.EXE",
    "C:\\VELDRO\\VELDRO.LOG",
    "C:\\VELDRO\\WORK",
    "600",
    "",
    "",
    "",
    "",
};
const char KitDefaultConf[] = "C:\\VELDRO\\VELDRO.CONF";

KitLock::~KitLock() {
  // -1 means that Take opened nothing. Otherwise closing the handle also gives up the lock, as no
  // other copy of the handle is made here.
  if (handle_ != -1) ::CloseHandle(HandleOf(handle_));
}

int KitLock::Take(const std::string& path, unsigned waitSeconds,
                  const std::function<bool()>& giveUp) {
  // Not inherited: no program the run starts holds the lock past the run.
  const HANDLE file =
      ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrnoForLastError();
  // Kept before the lock is won, so the destructor closes the file even when Take ends in
  // EWOULDBLOCK.
  handle_ = HeldHandle(file);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  for (;;) {
    // The zeroed offset and the two MAXDWORD lengths make the range start at byte 0 and reach past
    // any real file size, so two runs always contend for the same bytes.
    OVERLAPPED whole{};
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
      return 0;
    }
    // Only a lock held by someone else is worth another try; any other error would come back the
    // same.
    if (::GetLastError() != ERROR_LOCK_VIOLATION) return ErrnoForLastError();
    // Asked after the try, so a wait of 0 seconds still makes one attempt. Giving up and running
    // out of time return the same value.
    if (giveUp() || std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

EntryFacts LookAtEntry(const std::string& path) {
  EntryFacts facts;
  // Backup semantics are needed to open a folder, and the reparse flag opens a link itself instead
  // of its target.
  const HANDLE file = ::CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // Any failure to open, not just a missing name, leaves exists false.
  if (file == INVALID_HANDLE_VALUE) return facts;
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(file, &information)) {
    facts.exists = true;
    facts.regular = (information.dwFileAttributes &
                     (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    facts.identity = IdentityFromInformation(information);
    facts.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    // Ticks of 100 ns since 1601, made nanoseconds since 1970.
    constexpr std::int64_t TicksTo1970 = 116444736000000000;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime;
    // The subtraction comes first, because today's ticks times 100 would overflow 64 signed bits.
    // Ticks of 116444736010000000 leave 10000000, which gives 1000000000 ns, one second into 1970;
    // earlier times come out negative.
    facts.modified = (static_cast<std::int64_t>(ticks) - TicksTo1970) * 100;
    facts.links = information.nNumberOfLinks;
  }
  ::CloseHandle(file);
  return facts;
}

int MakeOwnFolder(const std::string& folder) {
  if (!::CreateDirectoryA(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return ErrnoForLastError();
  }
  const DWORD attributes = ::GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoForLastError();
  // A junction or a link to a folder carries the directory attribute too, so the reparse attribute
  // must be tested as well.
  const bool folderOfItsOwn = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                              (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  return folderOfItsOwn ? 0 : EEXIST;
}

int LinkOrCopy(const std::string& from, const std::string& to, bool& copied) {
  copied = false;
  if (::CreateHardLinkA(to.c_str(), from.c_str(), nullptr)) return 0;
  const DWORD error = ::GetLastError();
  // A taken name or a missing source ends the step here, since a copy could not mend either. Other
  // errors go on to the copy.
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return EEXIST;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ENOENT;
  // FAT, another volume: a copy serves, made exclusively (CopyFile keeps
  // the time of change).
  copied = true;
  // TRUE makes the copy fail when the target exists, which keeps the rule that no file is
  // replaced.
  if (::CopyFileA(from.c_str(), to.c_str(), TRUE)) return 0;
  return ErrnoForLastError();
}

int MoveNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return EEXIST;
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy
  // and a delete, which a stop could cut in half.
  if (error == ERROR_NOT_SAME_DEVICE) return EXDEV;
  return ErrnoForLastError();
}

int RemoveEntry(const std::string& path) {
  if (::DeleteFileA(path.c_str())) return 0;
  // A copy the processor left read-only is the kit's to remove all the same.
  const bool denied = ::GetLastError() == ERROR_ACCESS_DENIED;
  // The error is tested before this call, which may set a last error of its own.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (denied && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      ::SetFileAttributesA(path.c_str(),
                           attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) &&
      ::DeleteFileA(path.c_str())) {
    return 0;
  }
  return ErrnoForLastError();
}

int ExchangeFolders(const std::string&, const std::string&) {
  return ENOTSUP;  // Windows moves a folder in no such single step
}

namespace {

// A name as the ANSI code page writes it; one it cannot write goes by its
// 8.3 short name, which opens the file itself.
std::string NarrowName(const std::wstring& folder, const std::wstring& name) {
  // Set when a character has no place in the code page. Best-fit matching is off, since a
  // lookalike letter would spell the name of a different file.
  BOOL lacking = FALSE;
  const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, nullptr, 0,
                                         nullptr, &lacking);
  if (size > 0 && !lacking) {
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, narrow.data(), size,
                          nullptr, nullptr);
    // The size counts the closing null: "A.TIC" needs 6 bytes, and this brings the string back to
    // 5.
    narrow.pop_back();
    return narrow;
  }
  const std::wstring whole = folder + L"\\" + name;
  wchar_t shortName[MAX_PATH];
  const DWORD length = ::GetShortPathNameW(whole.c_str(), shortName, MAX_PATH);
  // A length of MAX_PATH or more is the size needed, not a path written. The empty result tells
  // callers to leave the name out.
  if (length == 0 || length >= MAX_PATH) return {};
  std::wstring shortPath(shortName, length);
  const std::size_t slash = shortPath.find_last_of(L"\\/");
  // Only the last part is kept: C:\IN\LONGNA~1.TIC gives LONGNA~1.TIC.
  return NarrowName(L"", slash == std::wstring::npos ? shortPath : shortPath.substr(slash + 1));
}

std::wstring Wide(const std::string& text) {
  const int size = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  // When the conversion fails, the one character made here is popped below and the result is
  // empty.
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), size);
  wide.pop_back();
  return wide;
}

}  // namespace

std::vector<std::string> NamesIn(const std::string& folder, int& error) {
  std::vector<std::string> names;
  error = 0;
  const std::wstring wideFolder = Wide(folder);
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((wideFolder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    // A search that matches nothing counts as an empty folder, not as an error.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) error = ErrnoForLastError();
    return names;
  }
  do {
    const std::wstring name = found.cFileName;
    // In a do loop, continue still runs the condition, so the search moves on to the next entry.
    if (name == L"." || name == L"..") continue;
    const std::string narrow = NarrowName(wideFolder, name);
    if (!narrow.empty()) names.push_back(narrow);
  } while (::FindNextFileW(search, &found));
  // Read before FindClose can change it. On a real error the names found so far are still
  // returned.
  if (::GetLastError() != ERROR_NO_MORE_FILES) error = ErrnoForLastError();
  ::FindClose(search);
  return names;
}

// The watch: one overlapped ReadDirectoryChangesW per folder, waited for on
// a thread of its own together with the event that Stop sets.
struct FolderWatch::State {
  // The system writes into overlapped and buffer while a request is pending, so a Folder must stay
  // at one address; the vector therefore holds pointers.
  struct Folder {
    std::wstring path;
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    alignas(DWORD) char buffer[16384];
  };
  std::vector<std::unique_ptr<Folder>> folders;
  HANDLE stop = nullptr;
  // Runs on the reader thread, also for the last names while Stop waits. It must not call Stop,
  // and the caller of Stop must not hold a lock it needs.
  std::function<void(std::size_t, const std::string&)> arrived;
  std::thread reader;
  bool watching = false;

  // Asks for one batch of changes in the folder itself, not below it. Starting the request also
  // clears the folder's event, so the manual-reset event does not wake the reader twice for one
  // batch.
  bool Arm(Folder& folder) {
    return ::ReadDirectoryChangesW(folder.handle, folder.buffer, sizeof folder.buffer, FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE,
                                   nullptr, &folder.overlapped, nullptr) != 0;
  }

  void Hand(std::size_t index, Folder& folder, DWORD got) {
    // With got at 0 the buffer holds no records and none is read.
    for (DWORD at = 0; got != 0;) {
      const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(folder.buffer + at);
      // Creation and each later write may be reported apart, so one file's name can be handed on
      // several times.
      if (change->Action == FILE_ACTION_ADDED || change->Action == FILE_ACTION_RENAMED_NEW_NAME ||
          change->Action == FILE_ACTION_MODIFIED) {
        // The name has no closing null and its length is in bytes: 10 bytes make 5 characters.
        const std::wstring name(change->FileName, change->FileNameLength / sizeof(wchar_t));
        const std::string narrow = NarrowName(folder.path, name);
        if (!narrow.empty()) arrived(index, narrow);
      }
      if (change->NextEntryOffset == 0) break;
      at += change->NextEntryOffset;
    }
  }

  void Read() {
    std::vector<HANDLE> waits;
    for (const auto& folder : folders) waits.push_back(folder->overlapped.hEvent);
    // The stop event goes last, so a wait index equals the folder's index: with two folders, 0 and
    // 1 are folders and 2 is the stop. A failed wait also gives a number past the folders and ends
    // the loop.
    waits.push_back(stop);
    for (;;) {
      const DWORD which =
          ::WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
      const std::size_t index = which - WAIT_OBJECT_0;
      if (index >= folders.size()) break;
      Folder& folder = *folders[index];
      DWORD got = 0;
      if (::GetOverlappedResult(folder.handle, &folder.overlapped, &got, FALSE)) {
        Hand(index, folder, got);
      }
      // Armed only after Hand is done, because the new request reuses the buffer Hand reads from.
      if (!Arm(folder)) break;
    }
    // What came before the stop is handed on too.
    for (std::size_t i = 0; i < folders.size(); ++i) {
      Folder& folder = *folders[i];
      DWORD got = 0;
      // FALSE means no waiting: a request still pending fails here and its folder is passed over.
      if (::GetOverlappedResult(folder.handle, &folder.overlapped, &got, FALSE))
        Hand(i, folder, got);
    }
  }
};

FolderWatch::FolderWatch(const std::vector<std::string>& folders,
                         std::function<void(std::size_t, const std::string&)> arrived)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.arrived = std::move(arrived);
  state.stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (state.stop == nullptr) return;
  bool all = true;
  for (const std::string& path : folders) {
    auto folder = std::make_unique<State::Folder>();
    folder->path = Wide(path);
    folder->handle =
        ::CreateFileW(folder->path.c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    folder->overlapped.hEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // One folder that cannot be watched fails the whole watch: no thread starts and Watching stays
    // false.
    all = all && folder->handle != INVALID_HANDLE_VALUE && folder->overlapped.hEvent != nullptr &&
          state.Arm(*folder);
    // Kept even after a failure, so that the destructor closes whatever was opened.
    state.folders.push_back(std::move(folder));
  }
  if (!all) return;
  state.watching = true;
  state.reader = std::thread([&state] { state.Read(); });
}

FolderWatch::~FolderWatch() {
  // The reader must have ended before the handles and events it waits on are closed.
  Stop();
  for (const auto& folder : state_->folders) {
    if (folder->handle != INVALID_HANDLE_VALUE) {
      ::CancelIo(folder->handle);
      ::CloseHandle(folder->handle);
    }
    if (folder->overlapped.hEvent != nullptr) ::CloseHandle(folder->overlapped.hEvent);
  }
  if (state_->stop != nullptr) ::CloseHandle(state_->stop);
}

bool FolderWatch::Watching() const {
  return state_->watching;
}

void FolderWatch::Stop() {
  // True when no thread was started or it is already joined, so Stop may be called again, as the
  // destructor does.
  if (!state_->reader.joinable()) return;
  ::SetEvent(state_->stop);
  state_->reader.join();
}

}  // namespace veldro
