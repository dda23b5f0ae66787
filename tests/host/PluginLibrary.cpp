#include "host/PluginLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

PluginLibrary::PluginLibrary (const std::string& libraryPath)
    : path (libraryPath)
{
    // Never closed (see the class comment); a second load of the same path returns the same handle.
    auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        throw std::runtime_error ("cannot load " + path + ": " + dlerror());

    entryPoint = reinterpret_cast<EntryPoint> (dlsym (handle, "VSTPluginMain"));

    if (entryPoint == nullptr)
        throw std::runtime_error (path + " exports no VSTPluginMain");
}

AEffect* PluginLibrary::createEffect (audioMasterCallback callback) const
{
    auto* effect = entryPoint (callback);

    if (effect != nullptr && effect->magic != kEffectMagic)
        throw std::runtime_error (path + " returned an effect record without the 'VstP' magic");

    return effect;
}
