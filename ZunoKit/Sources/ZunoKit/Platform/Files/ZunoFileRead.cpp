/*
 * Gives each read outcome its name on a std::ostream, so a failed test expectation prints the
 * name.
 */
#include "ZunoFileRead.h"

#include <ostream>

std::ostream &operator<<(std::ostream &out, ZunoFileRead::Outcome outcome)
{
    using Outcome = ZunoFileRead::Outcome;
    switch (outcome) {
    case Outcome::read:
        return out << "read";
    case Outcome::missing:
        return out << "missing";
    case Outcome::notRegular:
        return out << "notRegular";
    case Outcome::tooLarge:
        return out << "tooLarge";
    case Outcome::unreadable:
        return out << "unreadable";
    }
    // Reached only by a value outside the enumerators, which is printed by its number.
    return out << "Outcome(" << int(outcome) << ')';
}
