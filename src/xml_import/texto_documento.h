#pragma once
// A text of the received document (UTF-8, as the bindings keep it) as the
// import form shows and stores it.
#include <QString>

#include <string>

namespace ne::xml_import {

inline QString Q(const std::string& texto) { return QString::fromStdString(texto); }

}  // namespace ne::xml_import
