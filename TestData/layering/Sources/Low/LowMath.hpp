#pragma once

#include <HighTools.hpp>
