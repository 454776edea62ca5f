<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>KYMainControl</name>
    <message><source>error</source><translation>错误</translation></message>
    <message><source>Parameter error</source><translation>参数错误</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Your account is being used</source><translation>您的账号正在其他地方使用</translation></message>
    <message><source>There is something unexpected about connecting to the server. Please quit and re enter the classroom</source><translation>连接服务器出现异常，请退出后重新进入教室</translation></message>
    <message><source>This account has no usable role, please contact the head teacher</source><translation>该账号没有可用的角色，请联系班主任</translation></message>
</context>
<context>
    <name>KYUpdateManager</name>
    <message><source>create dir failed</source><translation>创建目录失败</translation></message>
    <message><source>create file failed</source><translation>创建文件失败</translation></message>
    <message><source>download error</source><translation>下载出错</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
    <message><source>Download official website</source><translation>官网下载</translation></message>
</context>
<context>
    <name>KyLoginWindow</name>
    <message><source>Class Platform</source><translation>青禾上课平台</translation></message>
    <message><source>Error connecting server, please try again</source><translation>连接服务器出错，请重试</translation></message>
    <message><source>Forget the password, please find the head teacher</source><translation>忘记密码请联系班主任</translation></message>
    <message><source>Forget the password?</source><translation>忘记密码？</translation></message>
    <message><source>Kaiyo VIP login</source><translation>VIP登录</translation></message>
    <message><source>Keep passwords in mind</source><translation>记住密码</translation></message>
    <message><source>Login window</source><translation>登录窗口</translation></message>
    <message><source>Login</source><translation>登录</translation></message>
    <message><source>One-stop login for kaiyo</source><translation>一站式登录</translation></message>
    <message><source>Please enter kaiyo VIP account</source><translation>请输入VIP账号</translation></message>
    <message><source>Please input a password</source><translation>请输入密码</translation></message>
    <message><source>Postgraduate entrance examination for Kaiyo</source><translation>考研</translation></message>
    <message><source>Student login</source><translation>学生登录</translation></message>
    <message><source>Study abroadfor kaiyo</source><translation>留学</translation></message>
    <message><source>Teacher login</source><translation>教师登录</translation></message>
    <message><source>The password cannot be kept on this computer</source><translation>此电脑无法保存密码</translation></message>
</context>
<context>
    <name>KyCourseItemWidget</name>
    <message><source>%1 Later</source><translation>%1后</translation></message>
    <message><source>%1hour</source><translation>%1小时</translation></message>
    <message><source>%1minute</source><translation>%1分钟</translation></message>
    <message><source>Debug Course</source><translation>调试课</translation></message>
    <message><source>Less than a minute</source><translation>不到一分钟</translation></message>
    <message><source>Trial Course</source><translation>试听课</translation></message>
    <message><source>complete</source><translation>已结束</translation></message>
    <message><source>ongoing</source><translation>进行中</translation></message>
</context>
<context>
    <name>KyCourseListWidget</name>
    <message><source>Are you sure to quit?</source><translation>确定要退出吗？</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Student class name</source><translation>学生/课程名称</translation></message>
    <message><source>Student</source><translation>学生</translation></message>
    <message><source>Teacher</source><translation>教师</translation></message>
    <message><source>yyyy-MM-dd ddd</source><translation>yyyy年M月d日 dddd</translation></message>
    <message><source>C</source><comment>locale of the date line</comment><translation>zh_CN</translation></message>
</context>
<context>
    <name>KyEnterRoomWaitWindow</name>
    <message><source>Entering the classroom, please wait a moment</source><translation>正在进入教室，请稍候</translation></message>
    <message><source>I Know</source><translation>我知道了</translation></message>
    <message><source>Retry</source><translation>重试</translation></message>
</context>
<context>
    <name>KyDetectionWindow</name>
    <message><source>2 minutes</source><translation>2分钟</translation></message>
    <message><source>After all tests, you will be assisted in solving the problems that arise</source><translation>全部检测完成后，将协助您解决出现的问题</translation></message>
    <message><source>And see if the lower column beats</source><translation>并观察下方音柱是否跳动</translation></message>
    <message><source>Beat</source><translation>跳动</translation></message>
    <message><source>Camera</source><translation>摄像头</translation></message>
    <message><source>Can not hear</source><translation>听不到</translation></message>
    <message><source>Can not hear?</source><translation>听不到？</translation></message>
    <message><source>Can't hear the sound</source><translation>听不到声音</translation></message>
    <message><source>Can't see the picture</source><translation>看不到画面</translation></message>
    <message><source>Can't see the picture?</source><translation>看不到画面？</translation></message>
    <message><source>Can't you see the beat?</source><translation>看不到跳动？</translation></message>
    <message><source>Computer memory detection under way...</source><translation>正在检测电脑内存...</translation></message>
    <message><source>Computer memory</source><translation>电脑内存</translation></message>
    <message><source>Contact number</source><translation>联系电话</translation></message>
    <message><source>Continue to complete</source><translation>继续完成</translation></message>
    <message><source>Continue to detection</source><translation>继续检测</translation></message>
    <message><source>Crash window</source><translation>异常退出</translation></message>
    <message><source>Direct access to the classroom</source><translation>直接进入教室</translation></message>
    <message><source>End detection</source><translation>结束检测</translation></message>
    <message><source>Equipment Testing</source><translation>设备检测</translation></message>
    <message><source>Equipment testing has not been completed, which may affect the effectiveness of the class</source><translation>设备检测尚未完成，可能影响上课效果</translation></message>
    <message><source>Error</source><translation>错误</translation></message>
    <message><source>Hear</source><translation>听得到</translation></message>
    <message><source>I'm sorry that the platform just quit unexpectedly</source><translation>很抱歉，平台刚才意外退出了</translation></message>
    <message><source>If prohibited by anti-virus software, please click Yes in the prompt message popped up by anti-virus software</source><translation>如被杀毒软件拦截，请在杀毒软件弹出的提示中点击“允许”</translation></message>
    <message><source>In order to have a better class, please start equipment testing</source><translation>为了更好地上课，请开始设备检测</translation></message>
    <message><source>Inspection of Class Equipment</source><translation>上课设备检测</translation></message>
    <message><source>Make sure that the loudspeaker is tuned to its maximum volume</source><translation>请确认扬声器音量已调到最大</translation></message>
    <message><source>Make sure that the microphone is tuned to its maximum volume</source><translation>请确认麦克风音量已调到最大</translation></message>
    <message><source>Make sure the camera is connected and turned on</source><translation>请确认摄像头已连接并打开</translation></message>
    <message><source>Make sure the camera is not occupied by other programs</source><translation>请确认摄像头未被其他程序占用</translation></message>
    <message><source>Make sure the microphone is connected and turned on</source><translation>请确认麦克风已连接并打开</translation></message>
    <message><source>Make sure the playback device is connected and turned on</source><translation>请确认播放设备已连接并打开</translation></message>
    <message><source>Microphone</source><translation>麦克风</translation></message>
    <message><source>Network detection under way...</source><translation>正在检测网络...</translation></message>
    <message><source>Network</source><translation>网络</translation></message>
    <message><source>No beating</source><translation>没有跳动</translation></message>
    <message><source>No voice, the other party can't hear</source><translation>没有声音，对方将听不到您</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Out of sight</source><translation>看不到</translation></message>
    <message><source>Please click the Play button and make sure you hear the sound</source><translation>请点击播放按钮，确认能听到声音</translation></message>
    <message><source>Please explain what you have tried, which will help us solve the problem faster</source><translation>请说明您已尝试的操作，这将帮助我们更快地解决问题</translation></message>
    <message><source>Please look below and make sure you see the picture</source><translation>请看下方，确认能看到画面</translation></message>
    <message><source>Please re-insert the camera or replace other cameras</source><translation>请重新插拔摄像头或更换其他摄像头</translation></message>
    <message><source>Please re-insert the headset or replace other headset equipment</source><translation>请重新插拔耳机或更换其他耳机设备</translation></message>
    <message><source>Please re-plug the speaker or replace other headphone devices</source><translation>请重新插拔扬声器或更换其他耳机设备</translation></message>
    <message><source>Please speak loudly to the computer:</source><translation>请对着电脑大声说话：</translation></message>
    <message><source>Please try to restart the computer</source><translation>请尝试重启电脑</translation></message>
    <message><source>Pre-class testing</source><translation>课前检测</translation></message>
    <message><source>Re-enter the classroom</source><translation>重新进入教室</translation></message>
    <message><source>Seek manual help</source><translation>寻求人工帮助</translation></message>
    <message><source>Send</source><translation>发送</translation></message>
    <message><source>Something unexpected happened</source><translation>出现了意外情况</translation></message>
    <message><source>Speaker</source><translation>扬声器</translation></message>
    <message><source>Start testing</source><translation>开始检测</translation></message>
    <message><source>Strong recommendations spend</source><translation>强烈建议花费</translation></message>
    <message><source>Supplementary Notes:</source><translation>补充说明：</translation></message>
    <message><source>Testing equipment in progress</source><translation>正在检测设备</translation></message>
    <message><source>Testing of the following %1 equipment is expected to take 2 minutes</source><translation>检测以下%1项设备预计需要2分钟</translation></message>
    <message><source>The report could not be sent. Please try again later or contact us by phone</source><translation>报告未能发送，请稍后重试或电话联系我们</translation></message>
    <message><source>The test report will be sent to the technical support teacher. We will contact you as soon as possible</source><translation>检测报告将发送给技术支持老师，我们会尽快与您联系</translation></message>
    <message><source>Utilization rate is up to%1%. It may flicker, collapse and operate slowly in class</source><translation>使用率已达%1%，上课时可能出现闪烁、崩溃或操作缓慢</translation></message>
    <message><source>View solutions</source><translation>查看解决方案</translation></message>
    <message><source>You may drop the line at any time in class</source><translation>上课时可能随时掉线</translation></message>
    <message><source>Your equipment has</source><translation>您的设备有</translation></message>
    <message><source>Your equipment is tested normally. Please keep the same condition in the following class</source><translation>您的设备检测正常，请在接下来的课程中保持相同状态</translation></message>
    <message><source>abnormal items, which may affect class experience</source><translation>项异常，可能影响上课体验</translation></message>
    <message><source>may be due to the full computer memory, please close other unused programs, release computer memory</source><translation>可能是电脑内存已满，请关闭其他不用的程序，释放电脑内存</translation></message>
    <message><source>notice</source><translation>看得到</translation></message>
    <message><source>view help</source><translation>查看帮助</translation></message>
    <message><source>Hello</source><comment>the word to say into the microphone</comment><translation>你好</translation></message>
</context>
<context>
    <name>KyDeviceSettingWindow</name>
    <message><source>Camera</source><translation>摄像头</translation></message>
    <message><source>Click Play and it's normal to hear the test sound</source><translation>点击播放，能听到测试声音即为正常</translation></message>
    <message><source>Devices setting</source><translation>设备设置</translation></message>
    <message><source>Disabled</source><translation>已禁用</translation></message>
    <message><source>Loudspeaker</source><translation>扬声器</translation></message>
    <message><source>Microphone</source><translation>麦克风</translation></message>
    <message><source>No camera detected</source><translation>未检测到摄像头</translation></message>
    <message><source>No loudspeaker detected</source><translation>未检测到扬声器</translation></message>
    <message><source>No mic detected</source><translation>未检测到麦克风</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Speaking to the microphone,it's normal to see the beat</source><translation>对着麦克风说话，能看到跳动即为正常</translation></message>
</context>
<context>
    <name>CWidgetTopPopupMessage</name>
    <message><source>I know</source><translation>我知道了</translation></message>
</context>
<context>
    <name>KYAppraiseWithMask</name>
    <message><source>Evaluation Page Loading Failure</source><translation>评价页面加载失败</translation></message>
    <message><source>Reload</source><translation>重新加载</translation></message>
    <message><source>Skip evaluation</source><translation>跳过评价</translation></message>
    <message><source>TekoClient</source><translation>青禾上课平台</translation></message>
    <message><source>error</source><translation>错误</translation></message>
</context>
<context>
    <name>KYUserGuideTip</name>
    <message><source>Before class, please check the network connection and shut down the computer and mobile phone applications that occupy the network.</source><translation>上课前请检查网络连接，关闭占用网络的电脑和手机应用。</translation></message>
    <message><source>Before class, please check the network connection and turn off the computers and mobile phones that occupy the network.Application; and plug in the headset, you can adjust the volume in the settings.</source><translation>上课前请检查网络连接，关闭占用网络的电脑和手机应用；插上耳机，可在设置中调节音量。</translation></message>
    <message><source>Click on the class before you can hear the students&apos;voices.</source><translation>点击上课后才能听到学生的声音。</translation></message>
    <message><source>Courseware and audio files can be uploaded here.</source><translation>可以在这里上传课件和音频文件。</translation></message>
    <message><source>Here you can use the annotation tool, and you can chat with the students.</source><translation>在这里可以使用标注工具，还可以和学生聊天。</translation></message>
    <message><source>In class, you can use tools to mark places you don&apos;t understand, and you can also chat with teachers and take notes.</source><translation>上课时可以用工具标记不懂的地方，还可以和老师聊天、记笔记。</translation></message>
    <message><source>The sound will be clearer when you plug in the headphones, where you can adjust the volume.</source><translation>插上耳机声音会更清晰，在这里可以调节音量。</translation></message>
</context>
<context>
    <name>KyAudioManageWidget</name>
    <message><source>Files (%1)</source><translation>音频文件 (%1)</translation></message>
    <message><source>Select a file</source><translation>选择文件</translation></message>
    <message><source>Selected files have been added</source><translation>所选文件已添加</translation></message>
    <message><source>Warning</source><translation>警告</translation></message>
</context>
<context>
    <name>KyBaseWindow</name>
    <message><source>Teko teaching platform</source><translation>青禾上课平台</translation></message>
</context>
<context>
    <name>KyBreakManager</name>
    <message><source>The break will be in 1 minute</source><translation>1分钟后进入课间休息</translation></message>
    <message><source>seconds, the break time will come</source><translation>秒后进入课间休息</translation></message>
</context>
<context>
    <name>KyBreakWidget</name>
    <message><source>Count down</source><translation>倒计时</translation></message>
    <message><source>Please pay attention to rest, alleviate learning fatigue, and help students concentrate on learning</source><translation>请注意休息，缓解学习疲劳，帮助学生集中精力学习</translation></message>
    <message><source>Take a 10-minute break between classes</source><translation>课间休息10分钟</translation></message>
    <message><source>MINUTES</source><translation>分钟</translation></message>
    <message><source>SECONDS</source><translation>秒</translation></message>
</context>
<context>
    <name>KyChatBrowser</name>
    <message><source>me</source><translation>我</translation></message>
    <message><source>Not sent</source><translation>发送失败</translation></message>
    <message><source>Waiting to be sent</source><translation>等待发送</translation></message>
</context>
<context>
    <name>KyChatWidget</name>
    <message><source>Emotion</source><translation>表情</translation></message>
    <message><source>Take screenshot</source><translation>截图</translation></message>
</context>
<context>
    <name>KyDocumentItemWidget</name>
    <message><source>Are you sure to cancel?</source><translation>确定要取消吗？</translation></message>
    <message><source>Are you sure to delete files?</source><translation>确定要删除文件吗？</translation></message>
    <message><source>Finished</source><translation>已完成</translation></message>
    <message><source>Information</source><translation>提示</translation></message>
    <message><source>No</source><translation>否</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>The file is larger than 40 MB</source><translation>文件超过40MB，无法上传</translation></message>
    <message><source>Transfering</source><translation>转换中</translation></message>
    <message><source>Upload failed, retry or delete</source><translation>上传失败，请重试或删除</translation></message>
    <message><source>Uploading</source><translation>上传中</translation></message>
    <message><source>Yes</source><translation>是</translation></message>
    <message><source>convert file failed:%1</source><translation>文件转换失败：%1</translation></message>
</context>
<context>
    <name>KyDocumentWidget</name>
    <message><source>error</source><translation>错误</translation></message>
    <message><source>There is an exception in loading White board or PPT, Please reload</source><translation>白板或课件加载出现异常，请重新加载</translation></message>
    <message><source>Reload</source><translation>重新加载</translation></message>
</context>
<context>
    <name>KyDocumentManageWidget</name>
    <message><source>Document files (%1)</source><translation>文档文件 (%1)</translation></message>
    <message><source>Select one file</source><translation>选择文件</translation></message>
    <message><source>Selected files have been added</source><translation>所选文件已添加</translation></message>
    <message><source>Warning</source><translation>警告</translation></message>
</context>
<context>
    <name>KyDocumentPopupTool</name>
    <message><source>Big</source><translation>大</translation></message>
    <message><source>Bold</source><translation>粗</translation></message>
    <message><source>Lighter</source><translation>细</translation></message>
    <message><source>Normal</source><translation>中</translation></message>
    <message><source>Small</source><translation>小</translation></message>
</context>
<context>
    <name>KyDocumentToolBar</name>
    <message><source>Clear</source><translation>清空</translation></message>
    <message><source>Eraser</source><translation>橡皮擦</translation></message>
    <message><source>Font</source><translation>文字</translation></message>
    <message><source>Graph</source><translation>图形</translation></message>
    <message><source>Highlight Pen</source><translation>荧光笔</translation></message>
    <message><source>Page</source><translation>翻页</translation></message>
    <message><source>Pen</source><translation>画笔</translation></message>
    <message><source>Select</source><translation>选择</translation></message>
</context>
<context>
    <name>KyHTTPDownload</name>
    <message><source>write %1 file failed</source><translation>写入文件%1失败</translation></message>
    <message><source>no data received for %1 s</source><translation>%1 秒内没有收到数据</translation></message>
    <message><source>the server sent %1 without a length: its end cannot be told from a broken connection</source><translation>服务器发送 %1 时没有给出长度：无法区分传输结束与连接中断</translation></message>
</context>
<context>
    <name>KyNetworkRequest</name>
    <message><source>Connect to the server failed</source><translation>连接服务器失败</translation></message>
    <message><source>This login is not available: the client has no encryption key configured</source><translation>此登录方式不可用：客户端未配置加密密钥</translation></message>
</context>
<context>
    <name>KyNetworkStatusWindow</name>
    <message><source>Please shut down other computer and mobile applications that occupy the network</source><translation>请关闭其他占用网络的电脑和手机应用</translation></message>
    <message><source>Poor! Maybe jammed, delayed, courseware loaded slowly</source><translation>较差！可能卡顿、延迟，课件加载慢</translation></message>
    <message><source>The network is great</source><translation>网络状况很好</translation></message>
    <message><source>Too bad! Network instability</source><translation>太糟了！网络不稳定</translation></message>
</context>
<context>
    <name>KyNoteWidget</name>
    <message><source>Information</source><translation>提示</translation></message>
    <message><source>No</source><translation>否</translation></message>
    <message><source>Save File</source><translation>保存文件</translation></message>
    <message><source>Save the current notes?</source><translation>保存当前笔记吗？</translation></message>
    <message><source>Text (*.txt)</source><translation>文本文件 (*.txt)</translation></message>
    <message><source>The note could not be saved: %1</source><translation>笔记未能保存：%1</translation></message>
    <message><source>Warning</source><translation>警告</translation></message>
    <message><source>Yes</source><translation>是</translation></message>
</context>
<context>
    <name>KySplashScreen</name>
    <message><source>Teko Client Starting Up</source><translation>青禾上课平台正在启动</translation></message>
    <message><source>Teko teaching platform</source><translation>青禾上课平台</translation></message>
</context>
<context>
    <name>KyTitleBar</name>
    <message><source>Check</source><translation>检测</translation></message>
    <message><source>Set</source><translation>设置</translation></message>
</context>
<context>
    <name>KyTitleWidget</name>
    <message><source>Close</source><translation>关闭</translation></message>
    <message><source>Detect</source><translation>检测</translation></message>
    <message><source>Help</source><translation>帮助</translation></message>
    <message><source>Log report</source><translation>日志上报</translation></message>
    <message><source>Maximize</source><translation>最大化</translation></message>
    <message><source>Minimize</source><translation>最小化</translation></message>
    <message><source>Novice guide here, you can watch it again</source><translation>新手引导在这里，可以再看一遍</translation></message>
    <message><source>Please inform the other party before refreshing to avoid confusion</source><translation>刷新前请告知对方，以免造成混乱</translation></message>
    <message><source>Restore</source><translation>还原</translation></message>
    <message><source>Settings</source><translation>设置</translation></message>
</context>
<context>
    <name>MessageTipBar</name>
    <message><source>Desktop</source><translation>桌面</translation></message>
</context>
<context>
    <name>PmMessageBox</name>
    <message><source>Apply</source><translation>应用</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
    <message><source>Close</source><translation>关闭</translation></message>
    <message><source>Discard</source><translation>放弃</translation></message>
    <message><source>Help</source><translation>帮助</translation></message>
    <message><source>No</source><translation>否</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Open</source><translation>打开</translation></message>
    <message><source>Reset</source><translation>重置</translation></message>
    <message><source>Save</source><translation>保存</translation></message>
    <message><source>Yes</source><translation>是</translation></message>
</context>
<context>
    <name>ScrawlBar</name>
    <message><source>Arrow</source><translation>箭头</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
    <message><source>Confirm</source><translation>确定</translation></message>
    <message><source>Ellipse</source><translation>椭圆</translation></message>
    <message><source>Mosaic</source><translation>马赛克</translation></message>
    <message><source>Move</source><translation>移动</translation></message>
    <message><source>Rect</source><translation>矩形</translation></message>
    <message><source>Text</source><translation>文字</translation></message>
</context>
<context>
    <name>VendorSelectButton</name>
    <message><source>This device does not currently support switching lines</source><translation>本设备暂不支持切换线路</translation></message>
</context>
<context>
    <name>VendorSwitchMessageBox</name>
    <message><source> Close</source><translation>后关闭</translation></message>
    <message><source>1.The student version is too low. Please confirm the platform version with the students and guide them to update to the latest version after class.</source><translation>1.学生端版本过低，请与学生确认平台版本，并在课后引导其更新到最新版本。</translation></message>
    <message><source>2.Network is unstable. Please check the network and switch again.</source><translation>2.网络不稳定，请检查网络后重新切换。</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
    <message><source>It takes about a few seconds. Please be patient</source><translation>大约需要几秒钟，请耐心等待</translation></message>
    <message><source>Please wait patiently while the teacher is switching over</source><translation>老师正在切换，请耐心等待</translation></message>
    <message><source>Possible reasons for failure:</source><translation>可能的失败原因：</translation></message>
    <message><source>Reswitch</source><translation>重新切换</translation></message>
    <message><source>Student switch is successful, but teacher fail to switch,unable to speak normally, please try again</source><translation>学生切换成功，但老师切换失败，无法正常通话，请重试</translation></message>
    <message><source>Switch failure</source><translation>切换失败</translation></message>
    <message><source>Switch to original line</source><translation>切换回原线路</translation></message>
    <message><source>Teacher switch is successful, but students fail to switch,unable to speak normally, please try again</source><translation>老师切换成功，但学生切换失败，无法正常通话，请重试</translation></message>
    <message><source>The other party’s computer system does not support the line</source><translation>对方的电脑系统不支持该线路</translation></message>
    <message><source>The teacher is trying to switch to </source><translation>老师正在切换到</translation></message>
    <message><source>There was a slight accident in the handover</source><translation>切换过程中出了点小意外</translation></message>
    <message><source>Unable to speak normally, please try again</source><translation>无法正常通话，请重试</translation></message>
    <message><source>Voice line setting</source><translation>语音线路设置</translation></message>
    <message><source>We are trying to switch to </source><translation>正在为您切换到</translation></message>
    <message><source>You successfully switch to the line </source><translation>您已成功切换到线路</translation></message>
    <message><source>%1s</source><comment>seconds left</comment><translation>%1秒</translation></message>
</context>
<context>
    <name>VendorSwitchMessageTips</name>
    <message><source>Prompt information</source><translation>提示信息</translation></message>
    <message><source>The student computer system does not support this line, please switch to line 2</source><translation>学生的电脑系统不支持该线路，请切换到线路2</translation></message>
    <message><source>ok</source><translation>确定</translation></message>
</context>
<context>
    <name>KyVendorManager</name>
    <message><source>Voice line </source><translation>语音线路</translation></message>
    <message><source>unknown</source><translation>未知</translation></message>
</context>
<context>
    <name>PmDocumentConvert</name>
    <message><source>The upload file cannot be opened</source><translation>无法打开要上传的文件</translation></message>
    <message><source>Upload the return data format error</source><translation>上传返回的数据格式错误</translation></message>
    <message><source>convert file return error</source><translation>文件转换返回错误</translation></message>
    <message><source>convert url is empty!</source><translation>转换地址为空！</translation></message>
</context>
<context>
    <name>PmNetWorkRequest</name>
    <message><source>Connect to the server failed</source><translation>连接服务器失败</translation></message>
</context>
<context>
    <name>PmRoomVerification</name>
    <message><source>Something unexpected happened when you entered the classroom. It may be that the network is unstable. Please try again</source><translation>进入教室时出现意外，可能是网络不稳定</translation></message>
</context>
<context>
    <name>PmUserListModel</name>
    <message><source>Student</source><translation>学生</translation></message>
    <message><source>Teacher</source><translation>老师</translation></message>
</context>
<context>
    <name>UserListModel</name>
    <message><source>Student</source><translation>学生</translation></message>
    <message><source>Teacher</source><translation>老师</translation></message>
</context>
<context>
    <name>KyMainWindow</name>
    <message><source>Voice call quality is not stable? You can try to switch lines</source><translation>通话质量不稳定？可以尝试切换线路</translation></message>
    <message><source>Got it</source><translation>知道了</translation></message>
    <message><source>Please insert microphone and loudspeaker, exit the classroom and re-enter the classroom</source><translation>请插入麦克风和扬声器，退出教室后重新进入</translation></message>
    <message><source>Please insert the microphone, exit the classroom and re-enter the classroom</source><translation>请插入麦克风，退出教室后重新进入</translation></message>
    <message><source>Please insert the loudspeaker, exit the classroom and re-enter the classroom</source><translation>请插入扬声器，退出教室后重新进入</translation></message>
    <message><source>error</source><translation>错误</translation></message>
    <message><source>There is something unexpected about connecting to the server. Maybe the network is unstable. Please quit and re enter the classroom</source><translation>连接服务器出现异常，可能是网络不稳定，请退出后重新进入教室</translation></message>
    <message><source>Exit course</source><translation>退出课程</translation></message>
    <message><source>Exit course </source><translation>下课 </translation></message>
    <message><source>In class </source><translation>上课中 </translation></message>
    <message><source>Server connected successfully</source><translation>服务器连接成功</translation></message>
    <message><source>Server connection failed</source><translation>服务器连接失败</translation></message>
    <message><source>The server is reconnecting...</source><translation>正在重新连接服务器...</translation></message>
    <message><source>no mic, please insert!</source><translation>没有麦克风，请插入！</translation></message>
    <message><source>Refresh the success</source><translation>刷新成功</translation></message>
    <message><source>join room failed,Please check the network!</source><translation>进入教室失败，请检查网络！</translation></message>
    <message><source>You have no permission to enter this classroom</source><translation>您没有进入本教室的权限</translation></message>
    <message><source>This lesson is over, its classroom cannot be entered any more</source><translation>本节课已结束，无法再进入教室</translation></message>
    <message><source>%1: online</source><translation>%1：已上线</translation></message>
    <message><source>in class 00:00:00</source><translation>上课中 00:00:00</translation></message>
    <message><source>Refresh, please wait...</source><translation>正在刷新，请稍候...</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Please insert microphone, then click on the class</source><translation>请插入麦克风后再点击上课</translation></message>
    <message><source>Please insert audio, then click on the class</source><translation>请插入扬声器后再点击上课</translation></message>
    <message><source>quit course 00:00:00</source><translation>下课 00:00:00</translation></message>
    <message><source>The current live broadcast failed to start, please try again or contact technical support!</source><translation>当前直播开启失败，请重试或联系技术支持！</translation></message>
    <message><source>The current course has ended, the live broadcast cannot be started again!</source><translation>当前课程已结束，无法再次开启直播！</translation></message>
    <message><source>In the switch line, please wait for the handover to complete</source><translation>正在切换线路，请等待切换完成</translation></message>
    <message><source>Whether to end the course!</source><translation>是否结束课程！</translation></message>
    <message><source>After finishing the course, you will not be able to re-enter the live broadcast room of this lesson!</source><translation>结束课程后，将无法再次进入本节课的直播间！</translation></message>
    <message><source>end the course</source><translation>结束课程</translation></message>
    <message><source>Please inform the other party before leaving the classroom.Are you sure to quit room?</source><translation>离开教室前请告知对方。确定要退出教室吗？</translation></message>
    <message><source>Quit</source><translation>退出</translation></message>
    <message><source>Stay in the classroom</source><translation>留在教室</translation></message>
    <message><source>Quit temporarily</source><translation>暂时离开</translation></message>
    <message><source>Your account is being used</source><translation>您的账号正在其他地方使用</translation></message>
    <message><source>Photos have been stored locally%1</source><translation>图片已保存到本地%1</translation></message>
    <message><source>The lack of power in the network may affect the quality of documents and calls</source><translation>网络信号较弱，可能影响课件和通话质量</translation></message>
    <message><source>reconnect success</source><translation>重新连接成功</translation></message>
    <message><source>Network reconnect failed, trying again...</source><translation>网络重连失败，正在重试...</translation></message>
    <message><source>Network reconnecting, Please wait in patient</source><translation>网络重连中，请耐心等待</translation></message>
    <message><source>network reconnect successful</source><translation>网络重新连接成功</translation></message>
    <message><source>Escalation request succeeded</source><translation>日志上报请求成功</translation></message>
    <message><source>kaiyo</source><translation>kaiyo</translation></message>
    <message><source>Capture</source><translation>截图</translation></message>
    <message><source>font-size: 16px; color: #757575;</source><translation>font-size: 16px; color: #757575;</translation></message>
</context>
<context>
    <name>KyWebView</name>
    <message><source>error</source><translation>错误</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>The embedded browser cannot start its pages: documents and the whiteboard cannot be shown. Please quit and start the program again.</source><translation>内嵌浏览器无法打开页面：文档和白板无法显示。请退出后重新启动程序。</translation></message>
    <message><source>The embedded browser cannot start: the program runs as root, where the browser needs QTWEBENGINE_DISABLE_SANDBOX=1. Start it as a normal user, or with that setting.</source><translation>内嵌浏览器无法启动：程序以 root 身份运行，此时浏览器需要设置 QTWEBENGINE_DISABLE_SANDBOX=1。请以普通用户身份启动，或加上该设置后启动。</translation></message>
</context>
</TS>
