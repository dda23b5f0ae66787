#pragma once

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <string>

/** A VST 2 plug-in library, loaded with dlopen, and its entry point VSTPluginMain.

    The library stays loaded until the process ends: JUCE keeps process-wide singletons
    that are not made to survive an unload and a second load, and hosts do the same.
*/
class PluginLibrary
{
public:
    /** Loads the library; throws std::runtime_error when it or its entry point is missing. */
    explicit PluginLibrary (const std::string& path);

    /** Calls VSTPluginMain; returns the new effect record, or null when the plug-in refuses. */
    AEffect* createEffect (audioMasterCallback callback) const;

    const std::string& getPath() const noexcept     { return path; }

private:
    using EntryPoint = AEffect* (*) (audioMasterCallback);

    std::string path;
    EntryPoint entryPoint = nullptr;
};
