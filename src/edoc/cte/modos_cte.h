#pragma once
// The CT-e's emission modes by the company's state: which virtual
// contingency authoriser (SVC) serves it, the mode list of the CT-e tabs,
// and the emission form (tpEmis) each mode writes on the CT-e.
#include <QString>
#include <QStringList>

#include <optional>

namespace ne::edoc::cte {

// "SVC-SP" or "SVC-RS" for a state (two letters, any case); empty for a
// text that names no state.
QString ServicoContingenciaCTeUF(const QString& uf);

// "Normal", "FS-DA", the state's SVC when it has one, "EPEC", "NFF".
QStringList ModosEmissaoCTe(const QString& uf);

// The forms the roads treat apart: FS-DA goes out on the security form
// before SEFAZ sees it; NFF is issued by the national application.
inline constexpr int kFormaEmissaoFSDA = 5;
inline constexpr int kFormaEmissaoNFF = 3;
// EPEC registers the CT-e as an event at the state's virtual authoriser
// first; SVC-RS and SVC-SP send it to that virtual authoriser.
inline constexpr int kFormaEmissaoEPEC = 4;
inline constexpr int kFormaEmissaoSVCRS = 7;
inline constexpr int kFormaEmissaoSVCSP = 8;

struct FormaEmissaoCTe {
    int codigo = 1;
    QString descricao = QStringLiteral("Normal");
};

// The emission form of a mode of the list: Normal 1, FS-DA 5, SVC-RS 7,
// SVC-SP 8, EPEC 4, NFF 3; none for another text.
std::optional<FormaEmissaoCTe> FormaEmissaoDoModoCTe(const QString& modo);

} // namespace ne::edoc::cte
