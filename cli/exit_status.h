// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The exit statuses of zelvor-cli. Scripts rely on them, so a value never changes its meaning;
// the table is printed by every --help and stands in the README.
#include <string>

namespace zelvor::cli {

enum class ExitStatus : int {
  ok = 0,
  failure = 1,         // anything else: a store that cannot be written, a file that cannot be read
  usage = 2,           // wrong use: unknown command or option, missing argument
  locked = 3,          // the data folder is in use by a running desktop client
  wrongPassword = 4,   // the profile's password is wrong
  serverRefused = 5,   // the server refused the request or could not be reached
  inputRefused = 6,    // the rules refuse the input: check digits, a value outside the scale, no confirmation
  receiptInvalid = 7,  // the receipt does not verify
  notFound = 8,        // no such profile, server, event or voting
};

inline int code(ExitStatus status) {
  return static_cast<int>(status);
}

// The table as --help shows it.
inline std::string exitStatusTable() {
  return "Exit-Status:\n"
         "  0  erfolgreich\n"
         "  1  Fehler (Datei oder Datenspeicher)\n"
         "  2  falscher Aufruf\n"
         "  3  Datenordner gesperrt: der Zelvor-Vote-Client läuft\n"
         "  4  Passwort falsch\n"
         "  5  Server hat abgelehnt oder ist nicht erreichbar\n"
         "  6  Eingabe abgelehnt (Prüfziffern, Wertebereich, nicht bestätigt)\n"
         "  7  Beleg ungültig\n"
         "  8  nicht gefunden (Profil, Server, Veranstaltung, Abstimmung)\n";
}

}  // namespace zelvor::cli
