/*
 * Runs a simulated device from its own terminal. Lines received on the PseudoTerminal go to
 * DeviceModel::handleCommand, and the model's lineOut goes back through writeLine; both directions
 * are printed unless quiet. start() plugs in (opens and announces the port), sets up key input
 * either as single keys from a raw terminal or as lines from stdin, and boots the model. The model
 * is booted again when a peer opens the port and after each replug. unplug() and quit() both power
 * the model off, withdraw the announcement and close the port, in that order. SIGINT, SIGTERM and
 * SIGHUP reach quit() through a self-pipe, so no Qt code runs inside the handler.
 */
#include "simulatorfront.h"

#include "common/portannouncement.h"
#include "devicemodel.h"
#include "pseudoterminal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Self-pipe shared by the handler, which writes index 1, and the constructor's notifier, which
// reads index 0. It stays -1 unless pipe2 succeeds, and it is at file scope because a signal
// handler can reach no object.
int signalPipe[2] = {-1, -1};

// Only write() is called here, because it is async-signal-safe. The byte's value is never looked
// at, and a write refused by the non-blocking pipe is dropped, since one byte already waiting is
// enough to trigger quit().
void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// Text from the line may hold terminal control sequences; they are shown, not obeyed.
QString printable(const QByteArray &bytes)
{
    // Escapes C0 controls, DEL and C1 controls as \x with two hex digits: ESC becomes \x1b, and a
    // CR left in a line shows as \x0d. Everything else, Cyrillic included, passes through
    // unchanged.
    const QString text = QString::fromUtf8(bytes);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The keys work on a Russian layout too: и, з, г, р, й sit where b, p, u, h, q are.
char keyFor(QChar c)
{
    // Lowercases first, so capital B or И map as well. Any other character gives 0, which callers
    // treat as an unknown key.
    switch (c.toLower().unicode()) {
    case 'b':
    case u'и':
        return 'b';
    case 'p':
    case u'з':
        return 'p';
    case 'u':
    case u'г':
        return 'u';
    case 'h':
    case u'р':
        return 'h';
    case 'q':
    case u'й':
        return 'q';
    default:
        return 0;
    }
}

} // namespace

SimulatorFront::SimulatorFront(DeviceModel *model, PseudoTerminal *port, const Options &options,
                               QObject *parent)
    : QObject(parent), m_model(model), m_port(port), m_options(options)
{
    // While hung, a received line is still printed with a mark but never reaches the model, so the
    // command is lost.
    connect(m_port, &PseudoTerminal::lineReceived, this, [this](const QByteArray &line) {
        if (!m_options.quiet)
            print(QStringLiteral("<- ") + printable(line) +
                  (m_hung ? QStringLiteral("   [не отвечает]") : QString()));
        if (!m_hung)
            m_model->handleCommand(line);
    });
    // While hung, the model's output is dropped before the port and is not even echoed. When
    // writeLine refuses, the note tells the cases apart by peer presence: with a peer connected
    // the output queue was full, otherwise no one has the port open.
    connect(m_model, &DeviceModel::lineOut, this, [this](const QString &line) {
        if (m_hung)
            return;
        const bool sent = m_port->writeLine(line);
        if (m_options.quiet)
            return;
        QString note;
        if (!sent)
            note = m_port->isPeerConnected() ? QStringLiteral("   [не доставлено: панель не читает порт]")
                                             : QStringLiteral("   [не доставлено: порт не открыт]");
        print(QStringLiteral("-> ") + line + note);
    });
    connect(m_port, &PseudoTerminal::peerConnected, this, [this] {
        print(QStringLiteral("— порт открыт с той стороны —"));
        // Boards of this kind restart when the port is opened, so the panel sees the
        // boot lines at each connection.
        m_model->boot();
    });
    // Prints only while plugged; unplug() clears m_plugged before it closes the port.
    connect(m_port, &PseudoTerminal::peerDisconnected, this, [this] {
        if (m_plugged)
            print(QStringLiteral("— порт закрыт с той стороны —"));
    });

    // If pipe2 fails, no handlers are installed, so these signals keep their default action and
    // end the process without quit(). O_NONBLOCK keeps both the handler's write and the slot's
    // read from blocking.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
            char byte;
            // Draining the byte stops the level-triggered notifier from firing again for the same
            // signal.
            [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
            quit();
        });
        // Zero-initialised, so sa_flags is empty and the handler runs with no extra signals
        // masked.
        struct sigaction action = {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGHUP, &action, nullptr);
    }
    // A closed stdout pipe must not kill the device in the middle of a dialogue.
    ::signal(SIGPIPE, SIG_IGN);
}

// Withdraws and restores even on a path that never reached quit(). restoreTerminal acts only once,
// because it clears m_terminalChanged.
SimulatorFront::~SimulatorFront()
{
    withdraw();
    restoreTerminal();
}

bool SimulatorFront::start()
{
    print(QStringLiteral("Симулятор прибора Ruziro Rudi"));
    for (const QString &note : m_options.startNotes)
        print(note);
    // When plugIn fails it has already printed why and left m_plugged false, so start() returns
    // false before touching stdin.
    plugIn();
    if (!m_plugged)
        return false;
    print(QStringLiteral("В панели: «Обновить», выбрать этот порт, «Подключиться»."));

    // Started in the background of an interactive shell, the terminal belongs to
    // the shell: reading it or changing its mode would stop this process.
    const bool backgroundOfTerminal = ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) != ::getpgrp();
    // Background means stdin is a terminal whose foreground process group is not ours. In that
    // case no notifier is made and the terminal mode is left alone, so terminal job control never
    // stops the process.
    if (backgroundOfTerminal) {
        print(QStringLiteral("Запущен в фоне: клавиши не читаются, выход — сигналом (kill %1)")
                  .arg(::getpid()));
    } else if (::fcntl(STDIN_FILENO, F_GETFD) != -1) {
        // Decides how readKeys treats input: one key per character, or one key per line.
        m_stdinIsTty = ::isatty(STDIN_FILENO);
        if (m_stdinIsTty && ::tcgetattr(STDIN_FILENO, &m_savedTerminal) == 0) {
            // Single keys without Enter and without echo; Ctrl+C still interrupts.
            termios keys = m_savedTerminal;
            // Clearing ICANON delivers bytes without waiting for Enter, and clearing ECHO hides
            // them. ISIG stays set, so Ctrl+C still raises SIGINT and reaches quit() through the
            // pipe. VMIN 1 with VTIME 0 makes each read return as soon as one byte is there.
            keys.c_lflag &= ~tcflag_t(ICANON | ECHO);
            keys.c_cc[VMIN] = 1;
            keys.c_cc[VTIME] = 0;
            // Recorded only when the mode really changed, so restoreTerminal never writes back a
            // mode it did not replace.
            m_terminalChanged = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
        }
        m_stdinNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_stdinNotifier, &QSocketNotifier::activated, this, &SimulatorFront::readKeys);
    }
    if (!backgroundOfTerminal)
        printKeys();
    // Boots once for the operator's view before any peer has opened the port. Lines printed now
    // are marked as not delivered, and a peer's arrival boots the model again.
    m_model->boot();
    return true;
}

void SimulatorFront::printKeys()
{
    print(m_stdinIsTty ? QStringLiteral("Клавиши: b — кнопка прибора, p — педаль, "
                                        "u — отключить/подключить кабель, h — перестать/снова отвечать, "
                                        "q — выход")
                       : QStringLiteral("Строки на стандартном вводе: b — кнопка прибора, p — педаль, "
                                        "u — отключить/подключить кабель, h — перестать/снова отвечать, "
                                        "q — выход"));
}

void SimulatorFront::plugIn()
{
    // On failure nothing is announced and m_plugged keeps its value.
    if (!m_port->open()) {
        print(QStringLiteral("Не удалось создать порт: %1").arg(m_port->errorString()));
        return;
    }
    m_plugged = true;
    const PortAnnouncement::Identity &id = m_options.identity;
    // Identity numbers are printed as four hex digits, padded with zeros: a vendorId of 0xab
    // prints as 00ab.
    print(id.isValid() ? QStringLiteral("Порт: %1 (прибор %2:%3, серийный номер %4)")
                             .arg(m_port->slavePath())
                             .arg(id.vendorId, 4, 16, QLatin1Char('0'))
                             .arg(id.productId, 4, 16, QLatin1Char('0'))
                             .arg(id.serialNumber)
                       : QStringLiteral("Порт: %1").arg(m_port->slavePath()));
    // The returned handle is what withdraw() later needs. An empty one means the announcement
    // failed; that only warns, and the port stays open.
    m_announcement = PortAnnouncement::announce(m_options.announceFolder, m_port->slavePath(), id);
    if (m_announcement.isEmpty())
        print(QStringLiteral("Внимание: порт не объявлен (папка «%1» недоступна), "
                             "в списке портов панели его не будет")
                  .arg(m_options.announceFolder));
}

void SimulatorFront::unplug()
{
    // Cleared first, so the hang-up the port reports next is not printed as the far side closing.
    // The announcement is withdrawn while the port's path still exists.
    m_plugged = false;
    m_model->powerOff();
    withdraw();
    m_port->close();
    print(QStringLiteral("Кабель отключён. u — подключить снова."));
}

void SimulatorFront::withdraw()
{
    PortAnnouncement::withdraw(m_announcement);
    // Clearing the handle keeps a later call, such as the destructor after unplug(), from passing
    // the same one again.
    m_announcement.clear();
}

void SimulatorFront::readKeys()
{
    char buffer[256];
    // Reads up to 256 bytes per activation. m_keyDecoder keeps state between calls, so a UTF-8
    // letter such as й split across two reads is still decoded whole.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // End of input (for example stdin from /dev/null when started by a script):
        // the device keeps running; only q or a signal ends it.
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            m_stdinNotifier->setEnabled(false);
        return;
    }
    const QString text = m_keyDecoder.decode(QByteArrayView(buffer, n));
    if (m_stdinIsTty) {
        for (const QChar c : text)
            handleKey(c);
        return;
    }
    // In line mode lines are cut at LF only; a CR before the LF is removed by trimmed() in
    // handleKeyLine.
    m_pendingLine += text;
    qsizetype newline;
    while ((newline = m_pendingLine.indexOf(QLatin1Char('\n'))) >= 0) {
        const QString line = m_pendingLine.left(newline);
        m_pendingLine.remove(0, newline + 1);
        handleKeyLine(line);
    }
    // A fragment with no LF is dropped once it exceeds 1024 characters, so endless input without
    // line ends cannot grow it.
    if (m_pendingLine.size() > 1024)
        m_pendingLine.clear();
}

void SimulatorFront::handleKeyLine(const QString &line)
{
    // Blank lines are skipped. Anything but a single known key, such as "bb" or "x", is reported
    // with control characters escaped, and the key help is printed again.
    const QString key = line.trimmed();
    if (key.isEmpty())
        return;
    if (key.size() != 1 || keyFor(key.at(0)) == 0) {
        print(QStringLiteral("Неизвестная команда оператора: %1").arg(printable(key.toUtf8())));
        printKeys();
        return;
    }
    handleKey(key.at(0));
}

void SimulatorFront::handleKey(QChar key)
{
    switch (keyFor(key)) {
    case 'b':
        print(QStringLiteral("[кнопка прибора]"));
        m_model->pressButton();
        return;
    case 'p':
        print(QStringLiteral("[педаль]"));
        m_model->pressPedal();
        return;
    // u toggles. A replug boots the model only if the port opened; otherwise plugIn printed why,
    // and the next u tries again.
    case 'u':
        if (m_plugged) {
            unplug();
        } else {
            print(QStringLiteral("Кабель подключён."));
            plugIn();
            if (m_plugged)
                m_model->boot();
        }
        return;
    case 'h':
        toggleHung();
        return;
    case 'q':
        quit();
        return;
    default:
        // Whitespace is skipped, so a stray Enter in key mode does not reprint the help.
        if (m_stdinIsTty && !key.isSpace())
            printKeys();
        return;
    }
}

// A device that hangs (firmware stuck, power sagging) keeps its port and says
// nothing: commands that arrive meanwhile are lost, as on the device.
void SimulatorFront::toggleHung()
{
    // The port stays open while hung; only the lambdas in the constructor look at m_hung.
    m_hung = !m_hung;
    print(m_hung ? QStringLiteral("[прибор не отвечает; h — снова отвечать]")
                 : QStringLiteral("[прибор снова отвечает]"));
}

void SimulatorFront::quit()
{
    // Tears down the same way as unplug(), then restores the terminal mode before leaving the
    // event loop.
    m_model->powerOff();
    withdraw();
    m_port->close();
    restoreTerminal();
    QCoreApplication::quit();
}

void SimulatorFront::restoreTerminal()
{
    if (m_terminalChanged)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &m_savedTerminal);
    m_terminalChanged = false;
}

void SimulatorFront::print(const QString &text)
{
    // Each message is UTF-8 plus one LF and is flushed at once, so piped output keeps its order.
    // With SIGPIPE ignored, a closed reader makes fwrite fail instead of ending the process.
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
