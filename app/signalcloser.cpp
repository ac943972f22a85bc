#include "app/signalcloser.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
int sockets[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier
struct sigaction earlier[3];

// Runs at any moment, between any two instructions of the panel: a write is all
// it may do. The write end does not block, so a burst of signals cannot hang here.
void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(sockets[0], &byte, 1);
    errno = saved;
}

} // namespace
#endif

SignalCloser::SignalCloser(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (sockets[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
        return;
    ::fcntl(sockets[0], F_SETFL, ::fcntl(sockets[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(sockets[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(sockets[1], F_SETFD, FD_CLOEXEC);
    notifier = new QSocketNotifier(sockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalCloser::readSignals);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(Signals[i], &action, &earlier[i]);
#endif
}

SignalCloser::~SignalCloser()
{
#ifdef Q_OS_UNIX
    if (!notifier)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(Signals[i], &earlier[i], nullptr);
    delete notifier;
    notifier = nullptr;
    ::close(sockets[0]);
    ::close(sockets[1]);
    sockets[0] = sockets[1] = -1;
#endif
}

void SignalCloser::readSignals()
{
#ifdef Q_OS_UNIX
    // Several signals may wait as several bytes; each is told once.
    unsigned char bytes[16];
    const ssize_t count = ::read(sockets[1], bytes, sizeof bytes);
    for (ssize_t i = 0; i < count; ++i)
        emit closeRequested(bytes[i]);
#endif
}
