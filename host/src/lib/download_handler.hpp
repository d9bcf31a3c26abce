#pragma once
#include "shell/app.hpp"
#include "shell/window.hpp"

namespace tarvela {

// Lets every download finish where the web view puts it, then offers a save dialog through
// which the user moves the file elsewhere. Each finished download is handled on its own.
shell::DownloadHandler make_download_handler(shell::AppHandle app);

}  // namespace tarvela
