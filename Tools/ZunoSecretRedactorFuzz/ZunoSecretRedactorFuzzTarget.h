#pragma once

#include <cstddef>
#include <cstdint>

// Plants a secret as `data` chooses and checks that the redactor hides it; false (after printing the
// case unless `quiet`) when it does not.
bool zunoSecretRedactorFuzzOne(const std::uint8_t *data, std::size_t size, bool quiet);
