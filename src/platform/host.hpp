// The one seam to the outside: a host gives the run-time layer its time, keys, picture
// and sound. Three exist: the SDL window, the browser page and the headless host.
#pragma once

#include "platform/runtime.hpp"

namespace platform {

struct WindowOptions;

// Thrown by a host to end the program at once (window closed, scripted quit, time
// limit). Caught only by the session.
struct ProgramExit {
    int status = 0;
};

class Host {
public:
    virtual ~Host() = default;
    // Seconds since the program started: monotonic, from 0.
    virtual double elapsed() = 0;
    // Called at every key read before the buffer is read: pumps input into rt.keys,
    // shows the visible page when due, runs script events. idle: the caller is a screen
    // waiting for a key, so the host may rest briefly when nothing waits.
    virtual void service(Runtime& rt, bool idle) = 0;
    // What the player changed with the host's own keys (mute, full screen, window size,
    // view), written over the matching fields of state; the rest is left as it is. A host
    // without such keys changes nothing. Called at the end of the run.
    virtual void reportState(WindowOptions& state) const { (void)state; }
    // Asks to be told as soon as what reportState reports changes: a host whose program
    // may never end normally (a page closed mid-game) calls it then, so the change is
    // written back at once. Hosts that are sure to reach the end need not call it.
    using StateListener = void (*)(void* context);
    void listenForState(StateListener listener, void* context) {
        stateListener_ = listener;
        stateContext_ = context;
    }
    // A replay hands out a recorded clock reading (seconds since midnight): a host on real
    // time waits until its own clock reaches it, so the replay keeps the recorded pace. The
    // default, for virtual clocks, does not wait.
    virtual void waitForClock(Runtime& rt, double reading) {
        (void)rt;
        (void)reading;
    }

protected:
    void tellStateChanged() const {
        if (stateListener_) stateListener_(stateContext_);
    }

private:
    StateListener stateListener_ = nullptr;
    void* stateContext_ = nullptr;
};

}  // namespace platform
