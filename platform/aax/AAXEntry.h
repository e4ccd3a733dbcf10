#pragma once
// The module's exported entry points and the registration routine behind them.
//
// A host loads an AAX module and looks up these seven C symbols; nothing else of the module is
// visible. They are declared here so that the module's definitions are exported under exactly
// these names and types, and so that a host can type what it looks up. Only the module defines
// them.

#include <cstdint>

#include "platform/aax/AAXDescription.h"
#include "platform/aax/AAXServices.h"
#include "platform/aax/AAXTypes.h"

#define AAX_ACF_EXPORT extern "C" __attribute__((visibility("default")))

// Registration: the module describes its effects into the host's collection.
AAX_ACF_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* collection);
// Registration of a further component by index; part of the loading contract, even for a module
// whose components all come from its effect description.
AAX_ACF_EXPORT AAX_Result ACFRegisterComponent(std::uint32_t index, AAX_IObject** component);
// Instances come from the create procedures of the description, not from a class factory, so
// the answer here is AAX_ERROR_UNIMPLEMENTED.
AAX_ACF_EXPORT AAX_Result ACFGetClassFactory(AAX_CTypeID classID, AAX_IObject** factory);
// AAX_SUCCESS when the host may unload the module now.
AAX_ACF_EXPORT AAX_Result ACFCanUnloadNow();
// The host hands over its trace and assertion services (null: the module's stderr default); the
// module reports to them until ACFShutdown. Startup and shutdown come in pairs.
AAX_ACF_EXPORT AAX_Result ACFStartup(AAX_IHostServices* hostServices);
AAX_ACF_EXPORT AAX_Result ACFShutdown();
// The interface version the module was built against: AAX_cSDKVersion.
AAX_ACF_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version);

// Version of this stand-in's interfaces, major in the upper 32 bits and minor in the lower: a host
// refuses a module whose major differs from its own.
inline constexpr std::uint64_t AAX_cSDKVersion = (std::uint64_t{2} << 32) | 4;

using AAX_ACFRegisterPluginProc = AAX_Result (*)(AAX_ICollection*);
using AAX_ACFRegisterComponentProc = AAX_Result (*)(std::uint32_t, AAX_IObject**);
using AAX_ACFGetClassFactoryProc = AAX_Result (*)(AAX_CTypeID, AAX_IObject**);
using AAX_ACFCanUnloadNowProc = AAX_Result (*)();
using AAX_ACFStartupProc = AAX_Result (*)(AAX_IHostServices*);
using AAX_ACFShutdownProc = AAX_Result (*)();
using AAX_ACFGetSDKVersionProc = AAX_Result (*)(std::uint64_t*);

// The symbol names, for a host that looks them up and a test that checks all are exported.
inline constexpr const char* AAX_cACFEntryPointNames[] = {
    "ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow",
    "ACFStartup",        "ACFShutdown",          "ACFGetSDKVersion",
};

// The plug-in's describe entry.
using AAX_CDescribeProc = AAX_Result (*)(AAX_ICollection& collection);

// What ACFRegisterPlugin runs: the describe entry on the host's collection. An exception that
// leaves the describe entry is caught here, traced as "AAXRegisterPlugin exception caught: %s"
// (its what() text, or "unknown") and answered with AAX_ERROR_UNKNOWN_EXCEPTION, so that no
// exception crosses into the host. A null collection or entry is AAX_ERROR_NULL_OBJECT.
AAX_Result AAX_RegisterPlugIn(AAX_ICollection* collection, AAX_CDescribeProc describe);
