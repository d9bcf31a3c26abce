#pragma once
#include "shell/app.hpp"
#include "shell/window.hpp"

namespace tarvela {

// Lets every download finish under a free name in the download folder, then offers a save dialog,
// preset with the name the page suggested, through which the user moves the file elsewhere. Each
// finished download is handled on its own.
shell::DownloadHandler make_download_handler(shell::AppHandle app);

}  // namespace tarvela
