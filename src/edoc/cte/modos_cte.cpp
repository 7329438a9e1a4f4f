#include "edoc/cte/modos_cte.h"

namespace ne::edoc::cte {

QString ServicoContingenciaCTeUF(const QString& uf)
{
    // A state falls back on the virtual authoriser that does not run its
    // normal one: São Paulo and the states São Paulo's virtual authoriser
    // serves (Amapá, Pernambuco, Roraima), and Mato Grosso and Mato Grosso do
    // Sul, on Rio Grande do Sul's; Minas Gerais, Paraná and the states Rio
    // Grande do Sul's virtual authoriser serves, on São Paulo's.
    static const QStringList kSvcRs{"SP", "AP", "PE", "RR", "MT", "MS"};
    static const QStringList kSvcSp{"MG", "PR", "AC", "AL", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "PA", "PB",
                                    "PI", "RJ", "RN", "RO", "RS", "SC", "SE", "TO"};
    const QString estado = uf.trimmed().toUpper();
    if (kSvcRs.contains(estado))
        return QStringLiteral("SVC-RS");
    if (kSvcSp.contains(estado))
        return QStringLiteral("SVC-SP");
    return {};
}

QStringList ModosEmissaoCTe(const QString& uf)
{
    QStringList modos{QStringLiteral("Normal"), QStringLiteral("FS-DA")};
    const QString svc = ServicoContingenciaCTeUF(uf);
    if (!svc.isEmpty())
        modos << svc;
    return modos << QStringLiteral("EPEC") << QStringLiteral("NFF");
}

std::optional<FormaEmissaoCTe> FormaEmissaoDoModoCTe(const QString& modo)
{
    // The CT-e layout's tpEmis: EPEC is 4 (2 is no CT-e form).
    struct Modo {
        const char* descricao;
        int codigo;
    };
    static const Modo kModos[] = {{"Normal", 1}, {"FS-DA", 5}, {"SVC-RS", 7}, {"SVC-SP", 8}, {"EPEC", 4}, {"NFF", 3}};
    for (const Modo& m : kModos)
        if (modo.trimmed() == QLatin1String(m.descricao))
            return FormaEmissaoCTe{m.codigo, QString::fromLatin1(m.descricao)};
    return std::nullopt;
}

} // namespace ne::edoc::cte
