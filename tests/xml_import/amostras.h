#pragma once
// The real documents of the shared samples folder, as bytes.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ne::xml_import::testing {

inline std::string Amostra(const std::string& nome)
{
    std::ifstream in(std::string(NE_SAMPLES_DIR) + "/" + nome, std::ios::binary);
    if (!in)
        throw std::runtime_error("amostra ausente: " + nome);
    std::ostringstream texto;
    texto << in.rdbuf();
    return texto.str();
}

} // namespace ne::xml_import::testing
