/*
 * Starts the command line tool as a separate process and collects its exit code and output for the
 * tests. run waits for the end of what start launched, and ok adds the demand that the exit code
 * is 0. GoogleTest makes a new fixture for each test, so each has its own temporary directory and
 * no store is shared.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Runs the real orvellactl binary on folders inside one temporary directory.
class CtlFixture : public ::testing::Test {
protected:
    struct Result {
        int exitCode = -1;
        QString out;
        QString err;

        // Reads the output as one JSON object per line. A line that is not an object still counts,
        // as an empty object, so a size check alone does not prove that the lines were valid.
        QList<QJsonObject> lines() const
        {
            QList<QJsonObject> objects;
            for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
            return objects;
        }
    };

    // A fatal failure in SetUp keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    QString folder(const QString &name = QStringLiteral("data")) const { return m_root.filePath(name); }

    // Drops the ORVELLA_ settings of the calling shell, which could otherwise change what the tool
    // does from one machine to the next.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &key : environment.keys())
            if (key.startsWith(QStringLiteral("ORVELLA_")))
                environment.remove(key);
        // The default data folder, should a case reach it, stays inside the test's directory.
        environment.insert(QStringLiteral("HOME"), m_root.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("xdg")));
        return environment;
    }

    // Returns without waiting, and the caller owns the process. The --data option is put after the
    // given arguments.
    QProcess *start(const QStringList &arguments, const QString &dataFolder)
    {
        auto *process = new QProcess();
        process->setProcessEnvironment(environment());
        process->start(QStringLiteral(ORVELLACTL_PATH),
                       arguments + QStringList{QStringLiteral("--data"), dataFolder});
        return process;
    }

    Result run(const QStringList &arguments, const QString &dataFolder)
    {
        std::unique_ptr<QProcess> process(start(arguments, dataFolder));
        // Generous: the sanitizer build hashes passwords slowly.
        if (!process->waitForFinished(300'000)) {
            process->kill();
            process->waitForFinished();
            ADD_FAILURE() << "orvellactl did not finish: " << arguments.join(QLatin1Char(' ')).toStdString();
        }
        Result result;
        // A crashed or killed process gives -1, which no expected exit code in a test can match by
        // chance.
        result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        result.out = QString::fromUtf8(process->readAllStandardOutput());
        result.err = QString::fromUtf8(process->readAllStandardError());
        return result;
    }

    Result run(const QStringList &arguments) { return run(arguments, folder()); }

    // Runs a command that must succeed.
    Result ok(const QStringList &arguments, const QString &dataFolder)
    {
        Result result = run(arguments, dataFolder);
        EXPECT_EQ(result.exitCode, 0) << arguments.join(QLatin1Char(' ')).toStdString() << "\n"
                                      << result.err.toStdString();
        return result;
    }
    Result ok(const QStringList &arguments) { return ok(arguments, folder()); }

    // The file lies beside the data folder and is replaced by each call; compare the returned
    // bytes, not the file.
    QByteArray exported(const QString &dataFolder)
    {
        const QString file = m_root.filePath(QStringLiteral("snapshot.json"));
        ok({QStringLiteral("export"), file}, dataFolder);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    static QByteArray readFile(const QString &fileName)
    {
        QFile f(fileName);
        // An unreadable file and an empty one both give an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
};
