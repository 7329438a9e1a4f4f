/*
 * Decides from strings and a folder listing how an imported document is handled, and keeps nothing
 * between calls. The version found by VersaoNFeDoTexto has the form RotaNFe compares, so a text
 * that declares no known version gives an empty string and ends in Recusada. Manager answers pass
 * through VerificaExcecaoRetorno, which reports by exception, while the key and file functions
 * report by their return value.
 */
#include "xml_import/dados_xml_rotas.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace ne::xml_import {

const QString kVersaoNaoSuportada = QStringLiteral(
    "Versão de XML não suportada! Apenas permitida versão 2.00, 3.10 e 4.00 do layout da NFe!");

QString VersaoNFeDoTexto(const QString& texto)
{
    if (texto.contains(u"versao=\"2.00\""))
        return QStringLiteral("2.00");
    // The later test overwrites the earlier one, so a text holding both 3.10 and 4.00 yields 4.00.
    QString versao;
    if (texto.contains(u"versao=\"3.10\""))
        versao = QStringLiteral("3.10");
    if (texto.contains(u"versao=\"4.00\""))
        versao = QStringLiteral("4.00");
    return versao;
}

FormularioDaVersao RotaNFe(const QString& versao)
{
    if (versao == u"2.00" || versao == u"2.0")
        return FormularioDaVersao::Primeira;
    if (versao == u"3.10")
        return FormularioDaVersao::Segunda;
    if (versao == u"4.00")
        return FormularioDaVersao::Atual;
    return FormularioDaVersao::Recusada;
}

FormularioDaVersao RotaCTe(const QString& versao)
{
    if (versao == u"1.04" || versao == u"2.0")
        return FormularioDaVersao::Primeira;
    if (versao == u"3.00" || versao == u"4.00")
        return FormularioDaVersao::Atual;
    // Unlike RotaNFe, no version is refused here: an unknown or empty one also takes the second
    // form.
    return FormularioDaVersao::Segunda;
}

QString MensagemNotaNaoEncontrada()
{
    return QStringList{QStringLiteral("Nota Fiscal não encontrada! "),
                       QStringLiteral("Por favor, verifique estes passos:"),
                       QString(),
                       QStringLiteral("1) Integridade do XML ( Pode estar corrompido)."),
                       QStringLiteral("2) Está salvo em formato ANSI."),
                       QStringLiteral("Caso afirmativo siga os seguintes passos:"),
                       QStringLiteral("1) Descarte o XML enviado pelo fornecedor."),
                       QStringLiteral("2) Efetue o download do XML no site da receita federal utilizando a chave de "
                                      "acesso da nota e o Certificado Digital."),
                       QStringLiteral("3) Salve em formato ANSI."),
                       QStringLiteral("4) Importe novamente na pasta do edoc."),
                       QStringLiteral("5) Tente novamente.")}
        .join(QStringLiteral("\r\n"));
}

void VerificaExcecaoRetorno(const QString& texto, const QString& delimitador,
                            const std::function<void(const QString&)>& aviso)
{
    // The upper-case copy serves only the searches; the message is cut from the original text and
    // keeps its case.
    const QString maiusculo = texto.toUpper();
    if (!maiusculo.contains(u"EXCEPTION"))
        return;
    if (maiusculo.contains(u"ESPDMANNFEHANDLENOTFOUNDEXCEPTION")) {
        const QString mensagem = MensagemNotaNaoEncontrada();
        if (aviso)
            aviso(mensagem);
        throw std::runtime_error(mensagem.toStdString());
    }
    QString resto = texto;
    // With ";" as delimiter, "A;B;motivo" leaves "motivo". A missing delimiter stops nothing: what
    // is left by then is raised.
    for (int i = 0; i < 2 && !delimitador.isEmpty(); ++i) {
        const qsizetype fim = resto.indexOf(delimitador);
        if (fim >= 0)
            resto = resto.mid(fim + delimitador.size());
    }
    throw std::runtime_error(resto.toStdString());
}

bool ChaveAcessoValida(const QString& chave)
{
    if (chave.size() != 44)
        return false;
    // The comparison admits ASCII digits only; QChar::isDigit would also accept digits of other
    // scripts.
    for (const QChar c : chave)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

std::optional<QString> ArquivoDaChave(const QString& pasta, const QString& chave)
{
    const QDir dir(pasta);
    std::optional<QString> achado;
    const QStringList nomes =
        dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name);
    // No break on a match: each later one replaces it, which gives the last in name order.
    for (const QString& nome : nomes)
        if (nome.contains(chave, Qt::CaseSensitive))
            achado = dir.filePath(nome);
    return achado;
}

QString ComExtensaoXml(const QString& nome)
{
    return QFileInfo(nome).suffix().isEmpty() ? nome + QStringLiteral(".xml") : nome;
}

} // namespace ne::xml_import
