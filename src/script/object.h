// Objects the script can hold: the host objects (file system, text streams, WScript, Err).
#pragma once

#include "value.h"

#include <string_view>
#include <typeinfo>

namespace qvs {

class Interp;

enum class Invoke : uint8_t { Get, Call, Let, Set };

class Object : public RcBase {
public:
    virtual std::string_view className() const = 0;
    // Identity of the object's kind, for caching member lookups.
    virtual const void* classKey() const { return &typeid(*this); }
    // Member id for a lower-case name, or -1 when the object has no such member.
    virtual int memberId(std::string_view lowerName) const = 0;
    // Calls a method or reads/writes a property. For Let, letValue is the assigned value.
    virtual Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value* letValue) = 0;
    // The items For Each walks; objects that are not collections raise error 451.
    virtual std::vector<Value> items() { raise(Err::NotACollection); }
    // Containers of values (Dictionary) drop what they hold at the end of a run, so that
    // a container that holds itself is freed; detach: the run is gone.
    virtual void breakCycles() {}
    virtual void detach() {}
};

inline Value Value::object(Object* o) {
    Value v; v.t_ = VT::Object; v.p_ = o; retain(o); return v;
}
inline Object* Value::obj() const { return static_cast<Object*>(p_); }

}  // namespace qvs
