#include "toolkit/process_reset.h"

#include <QtGlobal>

#include <algorithm>

namespace toolkit {

namespace {

struct Registration {
    std::string name;
    std::function<void()> reset;
};

struct Registry {
    std::vector<Registration> registrations;
    bool resetOnce = false;
};

// Made on first use: registrations run from other files' static initialisers, in any order.
Registry &registry()
{
    static Registry made;
    return made;
}

}  // namespace

bool onProcessReset(const char *name, std::function<void()> reset)
{
    Registry &r = registry();
    // Made at first use, it would be missing from the probe's list and from the resets before it.
    if (r.resetOnce)
        qFatal("process reset \"%s\" registered after the first reset: register it at namespace scope", name);
    const bool taken = std::any_of(r.registrations.begin(), r.registrations.end(),
                                   [name](const Registration &known) { return known.name == name; });
    if (taken)
        qFatal("process reset \"%s\" registered twice", name);
    r.registrations.push_back({name, std::move(reset)});
    return true;
}

void resetProcessState()
{
    Registry &r = registry();
    r.resetOnce = true;
    for (const Registration &registration : r.registrations)
        registration.reset();
}

std::vector<std::string> processResetNames()
{
    std::vector<std::string> names;
    for (const Registration &registration : registry().registrations)
        names.push_back(registration.name);
    return names;
}

}  // namespace toolkit
