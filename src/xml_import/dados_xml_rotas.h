#pragma once
// The rules of the "Dados XML" dialog that need no window: which import form
// a document's layout goes to, where its version is read, what the manager
// server's exception answers say, and which file of a folder holds a key.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ne::xml_import {

enum class FormularioDaVersao {
    Primeira, // TF_Nota_Entrada_DE_PARA_Produtos (NF-e 2.00, CT-e 1.04)
    Segunda,  // TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo (NF-e 3.10, CT-e 2.00)
    Atual,    // TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo (NF-e 4.00, CT-e 3.00/4.00)
    Recusada, // an NF-e of another version
};

// The NF-e's version as its text declares it: "2.00" wins, then "4.00" over
// "3.10"; empty when it declares none of them.
QString VersaoNFeDoTexto(const QString& texto);
FormularioDaVersao RotaNFe(const QString& versao);
FormularioDaVersao RotaCTe(const QString& versao);

extern const QString kVersaoNaoSuportada;
// The advice shown when the manager server holds no such NF-e.
QString MensagemNotaNaoEncontrada();

// Raises std::runtime_error when the manager's answer reports an exception:
// the advice for a document the server does not hold, otherwise the text
// after the answer's first two delimited fields. Nothing for other answers.
// `aviso` shows the advice before it is raised.
void VerificaExcecaoRetorno(const QString& texto, const QString& delimitador,
                            const std::function<void(const QString&)>& aviso = {});

// An access key as the manager and the fiscal tables know it: 44 digits.
bool ChaveAcessoValida(const QString& chave);

// The XML file of `pasta` whose name holds `chave` (case-sensitive); with
// several, the last in name order, so the choice does not depend on the file
// system. None when no file matches.
std::optional<QString> ArquivoDaChave(const QString& pasta, const QString& chave);

// A file name given without extension is looked up as ".xml".
QString ComExtensaoXml(const QString& nome);

} // namespace ne::xml_import
