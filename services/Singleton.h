#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

/// A behaviour of which the game wants exactly one, reached through `Instance()` and made on demand
/// when no scene holds one. The destruction of a T is taken as the application quitting: from then
/// on `Instance()` only warns and returns null.
template <typename T>
class Singleton : public Behaviour {
public:
    /// The one T: found in the loaded scenes or made (and kept across scenes) on first use; null
    /// once a T has been destroyed.
    static T* Instance();

    void OnDestroyed() override { StateOf(GetWorld()).applicationIsQuitting = true; }

private:
    // The statics of the base live in the world: a world is one run of the application, and a test
    // process makes many of them.
    struct Statics {
        Ref<T> _instance;
        bool applicationIsQuitting = false;
    };
    static Statics& StateOf(World& w) { return w.State<Statics>(); }
    /// The class name of T without its namespace.
    static std::string TypeName();

    static inline std::mutex _lock;
};

template <typename T>
std::string Singleton<T>::TypeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 ? demangled.get() : typeid(T).name();
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

template <typename T>
T* Singleton<T>::Instance() {
    World& w = World::Current();
    Statics& s = StateOf(w);
    if (s.applicationIsQuitting) {
        w.GetLog().Warning("[Singleton] Instance '" + TypeName() +
                           "' already destroyed on application quit. Won't create again - "
                           "returning null.");
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(_lock);
    if (s._instance)
        return s._instance.Get();
    if (T* found = w.FindObjectOfType<T>())
        s._instance = found->Object().HandleTo(found);
    std::vector<T*> all;
    w.FindObjectsOfType(all);
    if (all.size() > 1) {
        w.GetLog().Error(
            "[Singleton] Something went really wrong  - there should never be more than 1 "
            "singleton! Reopenning the scene might fix it.");
        return s._instance.Get();
    }
    if (!s._instance) {
        SceneObject& holder = w.CreateObject(TypeName() + " (Singleton)");
        T& t = holder.AddComponent<T>();
        s._instance = holder.HandleTo(&t);
        w.KeepAcrossScenes(holder);
        w.GetLog().Info("[Singleton] An instance of " + TypeName() +
                        " is needed in the scene, so '" + holder.Name() +
                        " (SceneObject)' was created with KeepAcrossScenes.");
    } else {
        w.GetLog().Info("[Singleton] Using instance already created: " +
                        s._instance->Object().Name());
    }
    return s._instance.Get();
}

}  // namespace orbit
