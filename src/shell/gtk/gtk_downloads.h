#pragma once

#include "shell/gtk/gtk_shell_state.h"

namespace shell::gtk {

// Lets the user choose where each download of a page goes, in a save dialog pre-filled with the
// name the page suggests, as a desktop program does; cancelling the dialog cancels the download.
// The dialog opens in the folder of the last save of this run, at first in Pictures or home; a
// download that fails after the choice is reported in a message window.
void askWhereDownloadsGo(ShellState& state);

}  // namespace shell::gtk
