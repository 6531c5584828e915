// A test hook: the process is killed (SIGKILL, as a phone ends an app) just before the Nth write to a
// store from the moment it is armed, so a test can show what a kill between two writes leaves on disk.
// A write is one row set or deleted, or the commit of a set of changes made together.
#pragma once

namespace engine::storage {

// Arms the hook at the nth write from now (1 = the next one); 0 or less disarms it.
void killAtWrite(int n);

namespace detail {
// Every store calls this just before each write; it ends the process when the armed count is reached.
void beforeWrite();
}  // namespace detail

}  // namespace engine::storage
