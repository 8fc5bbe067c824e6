#pragma once
// The one argument of the picture generators: the folder they write into,
// made if it is missing. Prints why and returns nothing when it cannot be.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <optional>

inline std::optional<QDir> OutputDirFromArguments()
{
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", qPrintable(args.value(0)));
        return std::nullopt;
    }
    const QDir out(args.at(1));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return std::nullopt;
    }
    return out;
}
