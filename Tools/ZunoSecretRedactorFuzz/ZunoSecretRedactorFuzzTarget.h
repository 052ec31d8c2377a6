#pragma once

#include <cstddef>
#include <cstdint>

// Plants a secret as `data` chooses and checks that the redactor hides it; false (after printing the
// case unless `quiet`) when it does not.
bool zunoSecretRedactorFuzzOne(const std::uint8_t *data, std::size_t size, bool quiet);

// What one case of the cut bodies' check found: the secret shown in part, the server's words of
// explanation changed, a second redaction changing the text.
struct ZunoCutBodyResult {
    bool leaked = false;
    bool plainLost = false;
    bool changedAgain = false;
};
// Plants a secret as `data` chooses in a body cut inside it or after it and escaped into one or two JSON
// strings (see the cut check in the .cpp), printing the case unless `quiet` when something went wrong.
ZunoCutBodyResult zunoSecretRedactorCutBodyOne(const std::uint8_t *data, std::size_t size, bool quiet);
