#include "xml_import/titulos_importacao.h"

#include <algorithm>
#include <numeric>

namespace ne::xml_import {

std::vector<LinhaTitulo> Compensa(std::vector<LinhaTitulo> linhas, Decimal adiantamentos)
{
    if (adiantamentos <= Decimal(0))
        return linhas;
    std::vector<std::size_t> ordem(linhas.size());
    std::iota(ordem.begin(), ordem.end(), 0);
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&](std::size_t a, std::size_t b) { return linhas[a].vencimento < linhas[b].vencimento; });
    Decimal resta = adiantamentos;
    std::vector<bool> zerada(linhas.size(), false);
    for (std::size_t indice : ordem) {
        if (resta <= Decimal(0))
            break;
        LinhaTitulo& linha = linhas[indice];
        if (!linha.valor || *linha.valor <= Decimal(0))
            continue;
        const Decimal abatido = std::min(resta, *linha.valor);
        *linha.valor -= abatido;
        resta -= abatido;
        zerada[indice] = *linha.valor == Decimal(0);
    }
    std::vector<LinhaTitulo> restantes;
    for (std::size_t i = 0; i < linhas.size(); ++i)
        if (!zerada[i])
            restantes.push_back(std::move(linhas[i]));
    return restantes;
}

std::optional<Decimal> ValorDocumento(const std::string& texto)
{
    const QString valor = QString::fromStdString(texto).trimmed();
    if (valor.isEmpty())
        return std::nullopt;
    return Decimal::Parse(valor);
}

namespace {

QDate Data(const std::string& ddmmyyyy)
{
    return QDate::fromString(QString::fromStdString(ddmmyyyy), QStringLiteral("dd/MM/yyyy"));
}

} // namespace

std::vector<LinhaTitulo> TitulosDoDocumento(const DocumentoImportado& documento)
{
    std::vector<LinhaTitulo> linhas;
    if (documento.tipo == TipoDocumento::CTe && !documento.cobrancaCTe.empty()) {
        // The earlier layouts' forms take the bill and every element after
        // it: a dup following the bill gives a row without value, which the
        // clerk completes or deletes before saving.
        for (const std::string& vOrig : documento.cobrancaCTe)
            linhas.push_back(
                {QString::fromStdString(documento.NumeroNota), Data(documento.DataEmissao), ValorDocumento(vOrig), 0});
        return linhas;
    }
    // Each duplicate is a payable with its own due date and amount; a CT-e's
    // bill stands for the payable only when it has no duplicates.
    for (const DuplicataDocumento& dup : documento.duplicatas)
        linhas.push_back({QString::fromStdString(dup.nDup), Data(dup.dVenc), ValorDocumento(dup.vDup), 0});
    if (documento.tipo == TipoDocumento::NFe || !linhas.empty() || !documento.temFatura)
        return linhas;
    std::optional<Decimal> valor = ValorDocumento(documento.faturaVOrig);
    if (!valor)
        valor = ValorDocumento(documento.primeiroVComp);
    linhas.push_back({QString::fromStdString(documento.NumeroNota), Data(documento.DataEmissao), valor, 0});
    return linhas;
}

std::vector<LinhaTitulo> ParcelasDoPlano(const std::vector<ParcelaPlano>& plano, Decimal total,
                                         Decimal adiantamentos, const QDate& emissao, const QString& numeroNota,
                                         RegraPlano regra)
{
    std::vector<LinhaTitulo> linhas;
    const Decimal liquido = total - adiantamentos;
    Decimal somado = 0;
    for (const ParcelaPlano& parcela : plano) {
        const bool criterio = regra == RegraPlano::Sempre || parcela.criterioAprovacao == u"S";
        Decimal parte;
        if (criterio && parcela.numero == parcela.ultimaParcela) {
            parte = liquido - somado;
        } else {
            parte = (parcela.percentual * liquido / Decimal(100)).Round(2, RoundingMode::HalfUp);
            somado += parte;
        }
        if (parte <= Decimal(0))
            continue;
        linhas.push_back({numeroNota, emissao.addDays(parcela.diasVencimento), parte,
                          criterio && parcela.numero == 1 && parcela.ultimaParcela > 1 ? 1 : 0});
    }
    return linhas;
}

} // namespace ne::xml_import
