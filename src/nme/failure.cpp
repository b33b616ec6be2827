/*
 * Turns an errno value into a phrase that callers set after a colon in their own messages, with
 * fixed words for the common errors and the system's text for the rest. The value must be
 * positive, so callers holding -errno negate it first.
 */
#include "nme/failure.h"

#include <cerrno>
#include <system_error>

namespace tolvex::nme {

std::string HostErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "it is on a read-only file system";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EFBIG: return "the file would grow beyond the size allowed (ulimit -f)";
    case EIO: return "the disk reported a fault";
    case ENOENT: return "it does not exist";
    case EISDIR: return "it is a directory";
    case ENOTDIR: return "a part of its path is not a directory";
    case ENAMETOOLONG: return "the name is too long";
    case ELOOP: return "it leads through too many symbolic links";
    case EMFILE:
    case ENFILE: return "too many files are open";
    case ENXIO:
    case ENODEV: return "there is no device behind it";
    case ETXTBSY:
    case EBUSY: return "it is busy";
    case EEXIST: return "it already exists";
    case EBADF: return "it is closed";
    default: break;
  }
  // The system's text may open with a capital, which is lowered to read on mid-sentence: "Invalid
  // argument" becomes "invalid argument".
  std::string text = std::generic_category().message(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace tolvex::nme
