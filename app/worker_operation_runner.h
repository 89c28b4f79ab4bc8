#pragma once

#include "app/panel_seams.h"

namespace lumadesk {

// Runs a server operation on a worker thread while this thread waits in a local event loop
// that takes no user input: the window keeps repainting and answering the desktop's liveness
// checks, shows a busy cursor, and no second operation can be started meanwhile.
class WorkerOperationRunner : public OperationRunner {
public:
    void run(const std::function<void()>& work) override;
    void post(std::function<void()> step) override;
};

} // namespace lumadesk
