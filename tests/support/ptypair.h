#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair in raw mode. The tool opens the slave path through
// QSerialPort; the test plays the device on the master side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_path; }
    int masterFd() const { return m_master; }

    void write(const QByteArray& bytes);
    // What has arrived on the master side until now, waiting up to timeoutMs
    // for at least `atLeast` bytes.
    QByteArray read(int atLeast, int timeoutMs);
    // Closes the master side: the device vanishes.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // kept open so the pair stays usable until the tool opens it
    QString m_path;
};
