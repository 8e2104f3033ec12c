#pragma once

#include <sys/acl.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace shell {

// An ACL as libacl holds it, freed by libacl.
struct AccessListFree {
  void operator()(acl_t acl) const { acl_free(acl); }
};
using AccessList = std::unique_ptr<std::remove_pointer_t<acl_t>, AccessListFree>;

// Who may reach a regular file: its permission bits and, where its file system keeps one, its access
// ACL (named accounts and groups beside the bits, or one equal to the bits alone).
struct FileRights {
  mode_t bits;
  AccessList acl;  // null where the file system keeps no ACL
};

// The rights of the regular file `name` in the folder open at `folder`, never through a link; none
// when nothing stands there, or anything but a regular file; else the errno that kept them unread.
std::variant<std::optional<FileRights>, int> rightsOf(int folder, const std::string& name);

// Gives the file open for writing at `fd` exactly `rights`: its ACL, which replaces whatever the file
// took from its folder's default one, or else its bits. 0, or the errno.
int giveRights(int fd, const FileRights& rights);

}  // namespace shell
