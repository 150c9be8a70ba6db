// The generic binder: turns a native function, a member function of a script class or a member of a
// singleton into one native function (LuaCppFunction) with its argument and result types deduced.
// A call brings the argument count to the declared count (extra ones dropped, missing ones nil),
// reads the arguments last to first by their conversions, calls, and pushes the result.
//
// Included by script/luainterface.h, which is the header to include.
#include "script/luainterface.h"

#ifndef VESKAR_SCRIPT_LUABINDER_H
#define VESKAR_SCRIPT_LUABINDER_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/logger.h"
#include "core/size.h"

namespace luabinder {

inline constexpr std::string_view kNilObjectWarning =
    "Lua warning: member function call skipped because the passed object is nil";

// ---- Signatures ----

template<class F>
struct function_traits : function_traits<decltype(&F::operator())> {};

template<class R, class... A>
struct function_traits<R (*)(A...)>
{
    using result_type = R;
    using arguments = std::tuple<A...>;
};
template<class R, class... A>
struct function_traits<R (*)(A...) noexcept> : function_traits<R (*)(A...)> {};
template<class R, class... A>
struct function_traits<std::function<R(A...)>> : function_traits<R (*)(A...)> {};

// Member functions: the class they are declared in, the result and the parameters.
#define VESKAR_MEMBER_TRAITS(QUALIFIERS)                                                                    \
    template<class R, class C, class... A>                                                                  \
    struct function_traits<R (C::*)(A...) QUALIFIERS> : function_traits<R (*)(A...)>                        \
    {                                                                                                       \
        using class_type = C;                                                                               \
    };
VESKAR_MEMBER_TRAITS()
VESKAR_MEMBER_TRAITS(const)
VESKAR_MEMBER_TRAITS(noexcept)
VESKAR_MEMBER_TRAITS(const noexcept)
VESKAR_MEMBER_TRAITS(&)
VESKAR_MEMBER_TRAITS(const&)
#undef VESKAR_MEMBER_TRAITS

// The slot of a parameter: its plain value type.
template<class P>
using slot_t = std::remove_cvref_t<P>;

// A slot goes to the callable as an rvalue (no copy for by-value and const-reference parameters),
// except for a parameter taken by non-const lvalue reference.
template<class P, class S>
decltype(auto) forwardSlot(S& slot)
{
    if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
        return static_cast<S&>(slot);
    else
        return static_cast<S&&>(slot);
}

// Type named in the cast error of a slot: a borrowed object pointer names the shared pointer.
template<class S>
struct cast_error_type
{
    using type = S;
};
template<ScriptObject T>
struct cast_error_type<T*>
{
    using type = std::shared_ptr<T>;
};

template<class S>
[[noreturn, gnu::noinline, gnu::cold]] void throwCastError(LuaInterface* lua, int index)
{
    throw LuaBadValueCastException(lua->getValueTypeName(index),
                                   stdext::typeDisplayName<typename cast_error_type<S>::type>());
}

template<class S>
inline void castSlot(LuaInterface* lua, int index, S& slot)
{
    if (!luavalue_cast(index, slot)) [[unlikely]]
        throwCastError<S>(lua, index);
}

// Result of a member call skipped for a missing object; other areas specialise it for their records.
template<class R>
struct default_result
{
    static R get() { return R{}; }
};
template<class T>
struct default_result<TSize<T>>
{
    static TSize<T> get() { return TSize<T>(-1, -1); }
};

template<class R>
struct is_tuple : std::false_type {};
template<class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};

// Whether a result type goes to scripts as one result per member. Tuples do; a pair is one value (an
// array) unless the area that owns a pair type specialises this for it, visible wherever it binds it.
template<class R>
struct spread_result : is_tuple<R> {};

// One result, or each member of a spread result as a result of its own.
template<class R>
int pushResult(const R& result)
{
    if constexpr (spread_result<R>::value)
        return std::apply([](const auto&... members) { return pushArguments(members...); }, result);
    else
        return pushScriptValue(result);
}

// ---- Call bodies ----

// The outer call body of every binding: F is called with the parameters Args.
template<class R, class F, class... Args>
class bind_fun_specializer
{
public:
    static constexpr int kArgumentCount = static_cast<int>(sizeof...(Args));

    explicit bind_fun_specializer(F function) : m_function(std::move(function)) {}

    int operator()(LuaInterface* lua) { return call(lua, std::index_sequence_for<Args...>{}); }

private:
    template<size_t... I>
    int call(LuaInterface* lua, std::index_sequence<I...>)
    {
        // The arguments stay on the stack until the call returns: borrowed objects and text views
        // point into them, and the results are pushed above them.
        if constexpr (kArgumentCount > LUA_MINSTACK / 2)
            lua_checkstack(lua->getState(), kArgumentCount + LUA_MINSTACK);
        if (lua->getTop() != kArgumentCount)
            lua->setTop(kArgumentCount);
        std::tuple<slot_t<Args>...> slots;
        // Last parameter first, so the last refused argument is the one reported.
        (castSlot(lua, kArgumentCount - static_cast<int>(I), std::get<sizeof...(Args) - 1 - I>(slots)), ...);
        if constexpr (std::is_void_v<R>) {
            std::invoke(m_function, forwardSlot<Args>(std::get<I>(slots))...);
            return 0;
        } else {
            return pushResult(std::invoke(m_function, forwardSlot<Args>(std::get<I>(slots))...));
        }
    }

    F m_function;
};

// What a call skipped for a missing object gives: the warning is logged and the result type's default
// returned.
template<class R>
R skippedCall()
{
    g_logger.warning(kNilObjectWarning);
    if constexpr (std::is_reference_v<R>) {
        // A member returning a reference gets one to a default that outlives the call.
        static std::remove_cvref_t<R> fallback = default_result<std::remove_cvref_t<R>>::get();
        return fallback;
    } else if constexpr (!std::is_void_v<R>) {
        return default_result<R>::get();
    } else {
        return;
    }
}

// A member called on a script object; a missing object (nil, or of another class) logs the warning
// and gives the result type's default.
template<class T, class M>
class make_mem_func
{
public:
    using result_type = typename function_traits<M>::result_type;

    explicit make_mem_func(M member) : m_member(member) {}

    template<class... P>
    result_type operator()(T* self, P&&... args) const
    {
        if (!self) [[unlikely]]
            return skippedCall<result_type>();
        return (self->*m_member)(std::forward<P>(args)...);
    }

private:
    M m_member;
};

// A free function (or lambda) taking the object first, fn(T*, ...), bound as a method of T: an adapter
// where the script's method is no member of the class. The same missing-object rule as members.
template<class T, class F>
class make_free_method
{
public:
    using result_type = typename function_traits<F>::result_type;

    explicit make_free_method(F function) : m_function(std::move(function)) {}

    template<class... P>
    result_type operator()(T* self, P&&... args) const
    {
        if (!self) [[unlikely]]
            return skippedCall<result_type>();
        return std::invoke(m_function, self, std::forward<P>(args)...);
    }

private:
    F m_function;
};

// A member called on a service object that outlives the script state; no check.
template<class C, class M>
class make_mem_func_singleton
{
public:
    using result_type = typename function_traits<M>::result_type;

    make_mem_func_singleton(M member, C* instance) : m_member(member), m_instance(instance) {}

    template<class... P>
    result_type operator()(P&&... args) const
    {
        return (m_instance->*m_member)(std::forward<P>(args)...);
    }

private:
    M m_member;
    C* m_instance;
};

namespace detail {

template<class R, class F, class Tuple>
struct specializer_of;
template<class R, class F, class... A>
struct specializer_of<R, F, std::tuple<A...>>
{
    using type = bind_fun_specializer<std::remove_cvref_t<R>, F, A...>;
};

template<class T, class R, class F, class Tuple>
struct method_specializer_of;
template<class T, class R, class F, class... A>
struct method_specializer_of<T, R, F, std::tuple<A...>>
{
    using type = typename specializer_of<R, F, std::tuple<T*, A...>>::type;
};

} // namespace detail

// A function object, function pointer or lambda with a fixed signature.
template<class F>
auto bind_fun(F function)
{
    using Function = std::decay_t<F>;
    using traits = function_traits<Function>;
    using Body = typename detail::specializer_of<typename traits::result_type, Function,
                                                 typename traits::arguments>::type;
    return Body(Function(std::move(function)));
}

// A member function bound on class T (the member may be declared in a base of T): the object is the
// first script argument, read as T.
template<class T, class M>
auto bind_method(M member)
{
    using traits = function_traits<M>;
    static_assert(std::is_base_of_v<typename traits::class_type, T>, "the member must belong to T or a base");
    using Body = typename detail::method_specializer_of<T, typename traits::result_type, make_mem_func<T, M>,
                                                        typename traits::arguments>::type;
    return Body(make_mem_func<T, M>(member));
}

template<class Tuple>
struct tuple_tail;
template<class First, class... Rest>
struct tuple_tail<std::tuple<First, Rest...>>
{
    using first = First;
    using type = std::tuple<Rest...>;
};

// A free function whose first parameter is a pointer to T (or to a base of T), bound as a method of T.
template<class T, class F>
auto bind_free_method(F function)
{
    using Function = std::decay_t<F>;
    using traits = function_traits<Function>;
    using Tail = tuple_tail<typename traits::arguments>;
    using Self = std::remove_cv_t<std::remove_pointer_t<typename Tail::first>>;
    static_assert(std::is_pointer_v<typename Tail::first> && std::is_base_of_v<Self, T>,
                  "the object comes first, as a pointer to T or a base of T");
    using Body = typename detail::method_specializer_of<T, typename traits::result_type,
                                                        make_free_method<T, Function>, typename Tail::type>::type;
    return Body(make_free_method<T, Function>(Function(std::move(function))));
}

// A member of a singleton service.
template<class M, class C>
auto bind_singleton_method(M member, C* instance)
{
    using traits = function_traits<M>;
    static_assert(std::is_base_of_v<typename traits::class_type, C>, "the member must belong to the service");
    using Body = typename detail::specializer_of<typename traits::result_type, make_mem_func_singleton<C, M>,
                                                 typename traits::arguments>::type;
    return Body(make_mem_func_singleton<C, M>(member, instance));
}

// A raw method: argument 1 is the object (read as T without count normalising) and is removed; the
// member reads the rest of the stack itself and returns the number of results it pushed. A missing
// object logs the nil-object warning and gives no result.
template<class T>
auto bind_mem_fun(int (T::*member)(LuaInterface*))
{
    return [member](LuaInterface* lua) -> int {
        std::shared_ptr<T> self;
        castSlot(lua, 1, self);
        if (lua->getTop() >= 1)
            lua->remove(1);
        if (!self) {
            g_logger.warning(kNilObjectWarning);
            return 0;
        }
        return (self.get()->*member)(lua);
    };
}

} // namespace luabinder

#endif // VESKAR_SCRIPT_LUABINDER_H
