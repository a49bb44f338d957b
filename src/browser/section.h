// One section of BrowserState and the mutex that guards exactly it.
#pragma once

#include "util/locked.h"

namespace qv::browser {

template <class T>
using Section = Locked<T>;

}  // namespace qv::browser
