// The options screen's operations the in-game scene calls: its key reload,
// the three apply operations and the chat link. Each is called when the
// options window provides it and does nothing otherwise, so the scene works
// with the screen whatever of it is in place.
#pragma once

namespace gameoptions
{
namespace detail
{
// Preferred (int) when the call compiles, the fallback (long) otherwise.
#define KYR_OPTIONS_CALL(name)                                                                                         \
    template <class T> auto name(T& o, int) -> decltype(o.name(), void()) { o.name(); }                              \
    template <class T> void name(T&, long) {}
KYR_OPTIONS_CALL(LoadKeyBindings)
KYR_OPTIONS_CALL(ApplyVideoSettings)
KYR_OPTIONS_CALL(ApplyAudioSettings)
KYR_OPTIONS_CALL(ApplyMouseSettings)
KYR_OPTIONS_CALL(ApplyAll)
#undef KYR_OPTIONS_CALL
template <class T, class C> auto SetChat(T& o, C* c, int) -> decltype(o.SetChat(c), void()) { o.SetChat(c); }
template <class T, class C> void SetChat(T&, C*, long) {}
} // namespace detail

template <class T> void LoadKeyBindings(T& o) { detail::LoadKeyBindings(o, 0); }
template <class T> void ApplyVideoSettings(T& o) { detail::ApplyVideoSettings(o, 0); }
template <class T> void ApplyAudioSettings(T& o) { detail::ApplyAudioSettings(o, 0); }
template <class T> void ApplyMouseSettings(T& o) { detail::ApplyMouseSettings(o, 0); }
template <class T> void ApplyAll(T& o) { detail::ApplyAll(o, 0); }
template <class T, class C> void SetChat(T& o, C* c) { detail::SetChat(o, c, 0); }
} // namespace gameoptions
