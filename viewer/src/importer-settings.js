// The importer's settings, shared by the conversion worker and the model cache's key: a change
// here must make every kept model stale.
export const IMPORTER_SETTINGS = Object.freeze({
  // Deflated output: about a fifth of the raw size to keep, and the loader inflates it itself.
  raw: false,
  geometryProcessSettings: Object.freeze({ forceTransparentSpaces: true }),
});

// Names the kits and settings that produced a converted model; kept models of any other
// combination are never loaded.
export const CONVERSION_VERSION =
  `fragments ${__KIT_VERSIONS__.fragments}; web-ifc ${__KIT_VERSIONS__.webIfc}; ` +
  `settings ${JSON.stringify(IMPORTER_SETTINGS)}`;
