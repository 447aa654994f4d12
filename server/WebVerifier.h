#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "replay/ReplayCheck.h"

namespace orbit::server {

/// The browser build's simulation, as its headless module (orbit-rush-verify.js) run by Node:
/// a run recorded in the page is verified by it, since WebAssembly's arithmetic differs from the
/// native build's in the last bits.
class WebVerifier {
public:
    /// Longest the module is given for one replay: a minute of a run takes it under a second,
    /// the longest run verified some seconds; the API waits longer for a verdict.
    static constexpr auto kTimeLimit = std::chrono::seconds(60);

    /// Runs `module` once under `node` (a path, or a name looked up on PATH) for the build id and
    /// the simulation it verifies; nothing when it cannot be run or answers out of form (`error`
    /// says why).
    static std::optional<WebVerifier> Open(const std::string& node, const std::string& module,
                                           std::string& error);

    /// The build id the module verifies.
    const std::string& Build() const { return build_; }
    /// The simulation the module plays ("2.web"): a run that needs it is verified by the module.
    const std::string& Simulation() const { return simulation_; }

    /// Plays the replay file's `bytes` in the module: what it found (`divergedAt` is not told),
    /// or nothing when it could not be run, ran out of time or answered out of form (`error` says
    /// why).
    std::optional<ReplayCheck> Check(const std::string& bytes, std::string& error) const;

private:
    WebVerifier(std::string node, std::string module, std::string build, std::string simulation);

    std::string node_;
    std::string module_;
    std::string build_;
    std::string simulation_;
};

}  // namespace orbit::server
