#pragma once

#include <typeinfo>

// The most derived type of an object. A check of "exactly this class" must
// compare this, since a cast also succeeds for every class derived from it.
template <typename Object>
const std::type_info& dynamicTypeOf (const Object& object)
{
    return typeid (object);
}
