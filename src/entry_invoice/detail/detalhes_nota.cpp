#include "entry_invoice/detail/detalhes_nota.h"

#include "entry_invoice/detail/anexos_nota.h"
#include "entry_invoice/detail/custo_nota.h"
#include "entry_invoice/detail/documentos_referenciados_nota.h"
#include "entry_invoice/detail/frete_nota.h"
#include "entry_invoice/detail/guia_transito_nota.h"
#include "entry_invoice/detail/historico_equipamento_nota.h"
#include "entry_invoice/detail/invoices_exportacao_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/ordens_compra_nota.h"
#include "entry_invoice/detail/regras_tela.h"
#include "entry_invoice/detail/tributacao_nota.h"

#include "core/data_module.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/menu.h"

namespace ne::entry_invoice {

DetalhesNota::DetalhesNota(TF_Nota_Entrada_Detalhe_Novo& form)
    : Tributacao(std::make_unique<TributacaoNota>(form)),
      Ordens(std::make_unique<OrdensCompraNota>(form)),
      Custo(std::make_unique<DistribuicaoCustoNota>(form)),
      Anexos(std::make_unique<AnexosNota>(form)),
      Frete(std::make_unique<FreteNota>(form)),
      Referencias(std::make_unique<DocumentosReferenciadosNota>(form)),
      Equipamentos(std::make_unique<HistoricoEquipamentoNota>(form)),
      Invoices(std::make_unique<InvoicesExportacaoNota>(form)),
      Gta(std::make_unique<GuiaTransitoNota>(form)),
      form_(form)
{
    form.PageControl1->OnChange = [this] { PageControl1Change(); };
}

DetalhesNota::~DetalhesNota() = default;

data::Query* NovaConsulta(QObject* owner, const QString& nome, const QString& sql)
{
    auto* q = new data::Query(owner);
    q->setObjectName(nome);
    q->SetDatabaseName(core::AliasBanco());
    q->SQL().SetText(sql);
    return q;
}

data::DataSource* FonteDe(QObject* owner, data::Query* q)
{
    auto* fonte = new data::DataSource(owner);
    fonte->SetDataSet(q);
    return fonte;
}

data::UpdateSql* Atualizacao(data::Query& q, const QString& insercao, const QString& modificacao,
                             const QString& exclusao)
{
    auto* upd = new data::UpdateSql(&q);
    upd->SetInsertSQL({insercao});
    upd->SetModifySQL({modificacao});
    upd->SetDeleteSQL({exclusao});
    q.SetUpdateObject(upd);
    return upd;
}

std::vector<QVariant> PrimeiraLinhaDosNomeados(const QString& sql,
                                               std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    data::Query query;
    query.SetDatabaseName(core::AliasBanco());
    query.SQL().SetText(sql);
    for (const auto& [nome, valor] : valores)
        if (data::Param* parametro = query.GetParams().FindParam(QString::fromLatin1(nome)))
            parametro->SetValue(valor);
    query.Open();
    std::vector<QVariant> linha;
    if (!query.IsEmpty())
        for (int i = 0; i < query.FieldCount(); ++i)
            linha.push_back(query.Fields(i).Value());
    return linha;
}

void ReabrePorNota(data::Query& q, double chave)
{
    q.Close();
    q.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    q.Open();
}

bool NotaBloqueada(const TF_Nota_Entrada_Detalhe_Novo& form)
{
    return SituacaoBloqueada(form.Situacao());
}

void LigaF3(ui::Control* campo, ui::Button* botao)
{
    campo->OnKeyDown = [botao](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && botao->Enabled())
            botao->Click();
    };
}

void GravaCabecalho(TF_Nota_Entrada_Detalhe_Novo& form)
{
    data::Query& nota = *form.MainTable;
    if (nota.State() != data::dsEdit && nota.State() != data::dsInsert)
        nota.Edit();
    form.Grava();
    nota.Edit();
}

ui::DBEdit* CampoRotulado(QWidget* pai, const char* nome, const char* rotulo, data::DataSource* fonte,
                          const char* coluna, int x, int y, int largura)
{
    auto* l = new ui::Label(pai, QStringLiteral("lb") + QString::fromLatin1(nome), QString::fromUtf8(rotulo));
    l->SetBounds(x, y, largura, 16);
    auto* e = new ui::DBEdit(pai, QString::fromLatin1(nome), fonte, QString::fromLatin1(coluna));
    e->SetBounds(x, y + 16, largura, 22);
    return e;
}

void Habilita(ui::Control* campo, bool habilitado)
{
    campo->SetEnabled(habilitado);
    if (dynamic_cast<ui::Edit*>(campo))
        campo->SetColor(habilitado ? QColor(255, 255, 255) : QColor(0xF0, 0xF0, 0xF0));
}

void AdicionaColunas(ui::DBGrid& grade, std::initializer_list<ColunaGrade> colunas)
{
    for (const ColunaGrade& c : colunas)
        grade.AddColumn(QString::fromLatin1(c.coluna), QString::fromUtf8(c.titulo), c.largura);
}

void MenuDaGrade(ui::DBGrid& grade, const char* nome, std::initializer_list<ItemMenuGrade> itens)
{
    auto* menu = new ui::PopupMenu(&grade, QString::fromLatin1(nome));
    for (const ItemMenuGrade& item : itens)
        menu->AddItem(QString::fromLatin1(item.nome), QString::fromUtf8(item.titulo), QString::fromLatin1(item.atalho),
                      item.acao);
    grade.SetPopupMenu(menu);
}

QString Literal(double numero)
{
    return QString::number(qint64(numero));
}

} // namespace ne::entry_invoice
