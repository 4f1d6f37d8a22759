/*
 * Makes character devices and runnable program copies for tests, working straight on the file
 * system. A failed device comes back as a text to skip with, while a failed copy throws from the
 * constructor.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "OwnNodes.h"

namespace veldro::testing {

std::string MakeDevice(const std::string& path, DeviceNumber device) {
  if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(device.major, device.minor)) != 0) {
    return "cannot make a device of its own (mknod: " + std::string(std::strerror(errno)) + ")";
  }
  // O_NONBLOCK keeps the trial open from waiting on the device.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Taken before the unlink, which may overwrite errno.
    const std::string why = std::strerror(errno);
    ::unlink(path.c_str());
    return "its own device cannot be opened here (" + why + "): a folder mounted nodev?";
  }
  ::close(fd);
  return "";
}

ProgramCopy::ProgramCopy(const std::string& program) {
  namespace fs = std::filesystem;
  fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  const fs::path target = dir_.path() / fs::path(program).filename();
  fs::copy_file(program, target);
  // Set outright to 0755, since the mode copied from the source may shut other users out.
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  path_ = target.string();
}

}  // namespace veldro::testing
