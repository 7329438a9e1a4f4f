#include "payments/boleto/boleto_gravado.h"

#include "payments/integracao_rest.h"
#include "platform/data/query.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace ne::payments::boleto {
namespace {

void Texto(data::Params& params, const QString& nome, const QString& valor)
{
    params.CreateParam(data::ftString, nome).SetAsString(valor);
}

// A stored row without a name gets one of the title and the moment.
QString NomeArquivoBoleto(double titulo)
{
    return QStringLiteral("Tit%1%2.pdf")
        .arg(QString::number(titulo, 'f', 0), QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")));
}

// A credit bureau's item keeps the slip in its own row, not the title.
void GravaBoletoItemSerasa(data::Database& db, const BoletoParaGravar& boleto, const QByteArray& pdf)
{
    data::Params item;
    item.CreateParam(data::ftBlob, QStringLiteral("PDF")).SetAsBlob(pdf);
    Texto(item, QStringLiteral("NOME"), QFileInfo(boleto.caminho).fileName());
    Texto(item, QStringLiteral("LINHA_DIGITAVEL"), boleto.linhaDigitavel);
    QStringList linhas;
    for (int i = 1; i <= 8; ++i) {
        const QString nome = QStringLiteral("LINHA_INSTRUCAO_%1").arg(i);
        linhas << nome + QStringLiteral(" = :") + nome;
        Texto(item, nome, boleto.linhas.value(i - 1));
    }
    Texto(item, QStringLiteral("LOCAL_PAGAMENTO"), boleto.localPagamento.left(70));
    item.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(boleto.idSerasaPefinItem);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIN.SERASA_PEFIN_ITEM SET BOLETO_IMPRESSO = :PDF, NOME_ARQUIVO = :NOME, "
                              "LINHA_DIGITAVEL = :LINHA_DIGITAVEL, %1, LOCAL_PAGAMENTO = :LOCAL_PAGAMENTO "
                              "WHERE ID_SERASA_PEFIN_ITEM = :ID")
                   .arg(linhas.join(QStringLiteral(", "))),
               item);
}

void InsereBoletoDoTitulo(data::Database& db, const BoletoParaGravar& boleto, const QByteArray& pdf)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID"))
        .SetAsFloat(RetornaSequencial(db, QStringLiteral("VORNA_FIN.SQ_TITULO_RECEBER_BOLETO")));
    params.CreateParam(data::ftFloat, QStringLiteral("TITULO")).SetAsFloat(boleto.titulo);
    Texto(params, QStringLiteral("NOME"), QFileInfo(boleto.caminho).fileName());
    params.CreateParam(data::ftBlob, QStringLiteral("PDF")).SetAsBlob(pdf);
    Texto(params, QStringLiteral("ORIGEM"), boleto.origem);
    params.CreateParam(data::ftFloat, QStringLiteral("VALOR")).SetAsFloat(boleto.valor);
    QStringList colunasLinhas, valoresLinhas;
    for (int i = 1; i <= 8; ++i) {
        const QString nome = QStringLiteral("LINHA_INSTRUCAO_%1").arg(i);
        colunasLinhas << nome;
        valoresLinhas << u':' + nome;
        Texto(params, nome, boleto.linhas.value(i - 1));
    }
    QString mensagem;
    for (const QString& linha : boleto.mensagens)
        mensagem += linha + u'\n';
    Texto(params, QStringLiteral("MENSAGEM"), mensagem);
    Texto(params, QStringLiteral("JUSTIFICATIVA"), boleto.justificativa);
    Texto(params, QStringLiteral("COPIA_COLA"), boleto.pix.QrCode);
    Texto(params, QStringLiteral("ID_LOCATION"), boleto.pix.idLocation);
    Texto(params, QStringLiteral("LOCATION"), boleto.pix.Location);
    Texto(params, QStringLiteral("ID_TX"), boleto.pix.IdTX);
    Texto(params, QStringLiteral("CHAVE_PIX"), boleto.chavePix);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, "
                              "SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, "
                              "ORIGEM, VALOR_BOLETO, %1, MENSAGEM_COMPLETA, JUSTIFICATIVA, QR_CODE_COPIA_COLA, "
                              "QR_CODE_ID_LOCATION, QR_CODE_LOCATION, QR_CODE_ID_TX, QR_CODE_CHAVE_PIX) "
                              "VALUES (:ID, :TITULO, :NOME, :PDF, USER, SYSDATE, :ORIGEM, :VALOR, %2, :MENSAGEM, "
                              ":JUSTIFICATIVA, :COPIA_COLA, :ID_LOCATION, :LOCATION, :ID_TX, :CHAVE_PIX)")
                   .arg(colunasLinhas.join(QStringLiteral(", ")), valoresLinhas.join(QStringLiteral(", "))),
               params);
}

// The title shows the typeable line and the PIX of its last slip.
void AtualizaTituloDoBoleto(data::Database& db, const BoletoParaGravar& boleto)
{
    Executa(db,
            QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = :linha, "
                           "QR_CODE_COPIA_COLA = :copia_cola, QR_CODE_ID_LOCATION = :id_location, "
                           "QR_CODE_LOCATION = :location, QR_CODE_ID_TX = :id_tx, QR_CODE_CHAVE_PIX = :chave_pix "
                           "WHERE SEQUENCIAL_TITULO_RECEBER = :titulo"),
            {{QStringLiteral("linha"), boleto.linhaDigitavel},
             {QStringLiteral("copia_cola"), boleto.pix.QrCode},
             {QStringLiteral("id_location"), boleto.pix.idLocation},
             {QStringLiteral("location"), boleto.pix.Location},
             {QStringLiteral("id_tx"), boleto.pix.IdTX},
             {QStringLiteral("chave_pix"), boleto.chavePix},
             {QStringLiteral("titulo"), boleto.titulo}});
}

} // namespace

void gravarBoletoGerado(data::Database& db, const BoletoParaGravar& boleto)
{
    QFile arquivo(boleto.caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o boleto %1: %2").arg(boleto.caminho, arquivo.errorString()).toStdString());
    const QByteArray pdf = arquivo.readAll();

    if (boleto.idSerasaPefinItem != 0) {
        GravaBoletoItemSerasa(db, boleto, pdf);
        return;
    }
    InsereBoletoDoTitulo(db, boleto, pdf);
    AtualizaTituloDoBoleto(db, boleto);
}

QString carregarBoleto(data::Database& db, double titulo, const QString& pasta)
{
    try {
        data::Query q;
        q.SetDatabase(&db);
        q.SQL().SetText(QStringLiteral("SELECT BOLETO_IMPRESSO, NOME_ARQUIVO FROM VORNA_FIN.TITULO_RECEBER_BOLETO "
                                       "WHERE SEQUENCIAL_TITULO_RECEBER = :titulo ORDER BY DATA_CRIACAO DESC, "
                                       "ID_TITULO_RECEBER_BOLETO DESC"));
        q.ParamByName(u"titulo").SetAsFloat(titulo);
        q.Open();
        if (q.Eof())
            return {};
        QString nome = q.Fields(1).AsString().trimmed();
        if (nome.isEmpty())
            nome = NomeArquivoBoleto(titulo);
        const QByteArray pdf = q.Fields(0).AsBytes();
        if (pdf.isEmpty())
            return {};
        const QString caminho = QDir(pasta.isEmpty() ? QDir::tempPath() : pasta).filePath(QFileInfo(nome).fileName());
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(pdf) != pdf.size())
            return {};
        return caminho;
    } catch (const std::exception&) {
        // A slip that cannot be brought back counts as none stored.
        return {};
    }
}

} // namespace ne::payments::boleto
