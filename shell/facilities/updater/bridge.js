// The updater's members, run inside its generated bridge script (see commands.json): check, then
// download and install through the handle it resolves with.
function handle(update) {
  return Object.freeze({
    ...update,
    download: (onEvent) => commands.download({ rid: update.rid }, { onEvent }),
    install: () => commands.install({ rid: update.rid }),
    downloadAndInstall: (onEvent) => commands.download_and_install({ rid: update.rid }, { onEvent }),
    close: () => commands.close({ rid: update.rid }),
  });
}

// Resolves with an update handle when a newer version is published, or null.
api.check = async (options) => {
  const update = await commands.check(options || {});
  return update ? handle(update) : null;
};
