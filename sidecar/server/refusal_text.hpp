#pragma once
// What the engine's HTTP front answers when it refuses a request itself: one Spanish sentence
// for the page, as plain text.
#include <string>
#include <string_view>

namespace ifc_sidecar {

inline constexpr std::string_view kTooLargeText = "El archivo es demasiado grande.";
inline constexpr std::string_view kHeadTooLargeText =
    "Solicitud rechazada: las cabeceras de la solicitud son demasiado grandes.";
inline constexpr std::string_view kHeadTimeoutText =
    "Solicitud rechazada: la solicitud tardó demasiado en llegar.";
inline constexpr std::string_view kUnsupportedEncodingText =
    "Solicitud rechazada: el contenido viene comprimido de una forma no admitida.";
inline constexpr std::string_view kDamagedBodyText =
    "Solicitud rechazada: el contenido comprimido está dañado.";
inline constexpr std::string_view kBusyText = "El motor está ocupado; inténtelo de nuevo en unos segundos.";
inline constexpr std::string_view kInvalidRequestText = "Solicitud no válida";

// A whole answer with the text as its body, closing the connection.
std::string plain_text_answer(int status, std::string_view text);

}  // namespace ifc_sidecar
