// Precompiled for every GUI target: the core set plus gtkmm.
#pragma once
#include "cmake/pch/core.hpp"

#include <gtkmm.h>
